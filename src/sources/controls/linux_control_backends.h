#pragma once

#include "sources/controls/control_backends.h"

namespace kest {

// The Linux set: PulseAudio, NetworkManager and BlueZ on the system bus, the desktop
// portal and GSettings for the colour scheme, xset for display sleep on X11. AirDrop and
// the shortcuts tool have no Linux counterpart; the focus database is looked for where the
// other system keeps it and is simply absent. Call on the main thread.
ControlBackends makeLinuxControlBackends();

} // namespace kest
