#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// One paired Bluetooth device as the system reports it.
struct PairedDevice {
    std::optional<QString> name;
    std::optional<QString> address; // as the system writes it
    bool connected = false;
};

// The system's Bluetooth devices. Reads are synchronous with a short time-out (main
// thread); connecting takes seconds and runs on its own, its outcome not reported.
class BluetoothSystem {
public:
    virtual ~BluetoothSystem() = default;

    // Paired devices in the system's order; none when the system gives no list.
    virtual std::optional<QList<PairedDevice>> pairedDevices() = 0;
    // Connects or disconnects the paired device with this address; nothing when the
    // address is malformed or names no known device.
    virtual void setConnected(const QString &address, bool connect) = 0;
};

} // namespace kest
