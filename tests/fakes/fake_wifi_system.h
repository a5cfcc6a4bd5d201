#pragma once

#include "platform/wifi_system.h"

namespace kest {

// A Wi-Fi interface in memory; `state` none means there is no interface.
class FakeWifiSystem final : public WifiSystem {
public:
    std::optional<WifiInterfaceState> readInterface() override { return state; }
    void setPower(bool on) override
    {
        if (!state)
            return;
        state->powerOn = on;
        ++powerWrites;
    }
    void join(const WifiScanResult &network) override { joined.append(network); }
    void requestScan() override
    {
        if (state)
            ++scans;
    }

    std::optional<WifiInterfaceState> state;
    QList<WifiScanResult> joined;
    int powerWrites = 0;
    int scans = 0;
};

} // namespace kest
