/*
 * Keeps the discoverable mode in memory: each write is logged and becomes the next answer, while
 * restarts are only counted.
 */
#pragma once

#include "platform/airdrop_settings.h"

#include <QStringList>

namespace kest {

class FakeAirDropSettings final : public AirDropSettings {
public:
    std::optional<QString> discoverableMode() override { return mode; }
    void setDiscoverableMode(const QString &value) override { writes.append(value); mode = value; }
    void restartSharingService() override { ++restarts; }

    // None until a test or a write sets it.
    std::optional<QString> mode;
    QStringList writes;
    int restarts = 0;
};

} // namespace kest
