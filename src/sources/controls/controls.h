#pragma once

#include "protocol/model/control_command.h"
#include "protocol/model/control_records.h"
#include "sources/controls/control_backends.h"

namespace kest {

// A fresh quick-control snapshot, read on the main thread; nothing that cannot be read
// fails it (it is left absent, `outputs` empty). Brightness, Bluetooth power and Night
// Shift are never reported and screen lock is never offered.
ControlState readControlState(const ControlBackends &backends);

// Carries one command out, on the main thread, and returns once it is made or started
// (a Wi-Fi join, a Bluetooth connection and a focus switch go on by themselves). Reports
// nothing: the next snapshot shows the effect.
void performControl(const ControlBackends &backends, const ControlCommand &command);

// Asks the Wi-Fi interface to refresh its cached scan results, which the snapshot reads;
// returns at once, nothing without an interface, the outcome discarded.
void rescanWifiInBackground(const ControlBackends &backends);

} // namespace kest
