#pragma once

#include "platform/bluetooth_system.h"
#include "protocol/model/control_records.h"

#include <QList>

#include <optional>

namespace kest {

// Paired devices that have a name and an address: connected first, then by name in plain
// code-point order (not localized; "Zeta" before "beta"), stable. None when the system
// gives no list.
std::optional<QList<BTDevice>> bluetoothDevices(BluetoothSystem &bluetooth);
void orderBluetoothDevices(QList<BTDevice> &devices);

} // namespace kest
