#pragma once

#include "protocol/model/control_records.h"

namespace kest {

// Stand-in until the server holds the control backends and calls
// readControlState(backends) (sources/controls/controls.h): reads no control; every
// optional field absent, nothing can be done.
inline ControlState readControlState()
{
    return {};
}

} // namespace kest
