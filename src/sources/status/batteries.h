#pragma once

#include "protocol/model/status_records.h"
#include "sources/status/system_roots.h"

#include <optional>

namespace kest {

// A peripheral's name from its USB/Bluetooth vendor and product identifiers, for devices
// that report no product name.
QString bluetoothDeviceName(std::optional<qint64> vendor, std::optional<qint64> product);

// The symbol picturing a peripheral, chosen from words in its name.
QString batterySymbol(const QString &name);

// The computer's own batteries (power supplies of type "Battery" that power the system),
// then the peripherals' (scope "Device"), each group in entry-name order.
QList<Battery> listBatteries(const SystemRoots &roots, const std::optional<QString> &computerName);

} // namespace kest
