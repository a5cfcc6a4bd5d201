#pragma once

#include "platform/bluetooth_system.h"

#include "platform/linux/dbus_objects.h"

#include <QDBusConnection>

namespace kest {

// Bluetooth through BlueZ on the system bus: one GetManagedObjects per reading (none while
// BlueZ is found missing and has not come since), the paired
// org.bluez.Device1 objects with their Name (not Alias, which BlueZ fills in from the
// address), Address and Connected.
//
// A connect or disconnect goes only to a device object BlueZ itself listed, found by an
// address of the form XX:XX:XX:XX:XX:XX; the object path is never built from the text
// the tablet sent. The call is sent without waiting: connecting can take seconds.
class BluezBluetooth final : public BluetoothSystem {
public:
    explicit BluezBluetooth(QDBusConnection systemBus);

    std::optional<QList<PairedDevice>> pairedDevices() override;
    void setConnected(const QString &address, bool connect) override;

    static bool isWellFormedAddress(const QString &address);

private:
    QDBusConnection m_bus;
    dbus::Backoff m_backoff;
};

} // namespace kest
