/*
 * Turns the system's paired devices into the records of the control snapshot and puts them in
 * display order. An empty list means that no usable device is paired, while none means that the
 * system gave no list.
 */
#include "sources/controls/bluetooth_devices.h"

#include <algorithm>

namespace kest {

void orderBluetoothDevices(QList<BTDevice> &devices)
{
    // Compared as code points: QString's own < compares UTF-16 units, which orders
    // characters above U+FFFF before U+E000...U+FFFF.
    std::stable_sort(devices.begin(), devices.end(), [](const BTDevice &a, const BTDevice &b) {
        // Names are compared only between devices in the same connection state.
        if (a.connected != b.connected)
            return a.connected;
        const QList<uint> ca = a.name.toUcs4();
        const QList<uint> cb = b.name.toUcs4();
        return std::lexicographical_compare(ca.cbegin(), ca.cend(), cb.cbegin(), cb.cend());
    });
}

std::optional<QList<BTDevice>> bluetoothDevices(BluetoothSystem &bluetooth)
{
    const std::optional<QList<PairedDevice>> paired = bluetooth.pairedDevices();
    if (!paired)
        return std::nullopt;
    QList<BTDevice> devices;
    // Only an absent name or address drops a device; an empty one is kept.
    for (const PairedDevice &device : *paired)
        if (device.name && device.address)
            devices.append({*device.name, *device.address, device.connected});
    orderBluetoothDevices(devices);
    return devices;
}

} // namespace kest
