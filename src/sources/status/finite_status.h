#pragma once

#include "protocol/model/status_records.h"

namespace kest {

// A figure that is not a finite number cannot be written, and would keep the whole status
// from reaching the tablet. Such a figure becomes 0 where the record needs a value and
// absent where it may leave it out.
void dropNonFiniteFigures(MacStatus &status);

} // namespace kest
