#pragma once

#include "platform/bluetooth_system.h"

#include <utility>

namespace kest {

// Paired devices in memory; every connect request is recorded as it arrives.
class FakeBluetoothSystem final : public BluetoothSystem {
public:
    std::optional<QList<PairedDevice>> pairedDevices() override { return devices; }
    void setConnected(const QString &address, bool connect) override { requests.append({address, connect}); }

    std::optional<QList<PairedDevice>> devices;
    QList<std::pair<QString, bool>> requests;
};

} // namespace kest
