#pragma once

#include "platform/airdrop_settings.h"

namespace kest {

// Linux has no AirDrop service: no mode to report, nothing to store or restart.
class AbsentAirDrop final : public AirDropSettings {
public:
    std::optional<QString> discoverableMode() override { return std::nullopt; }
    void setDiscoverableMode(const QString &) override {}
    void restartSharingService() override {}
};

} // namespace kest
