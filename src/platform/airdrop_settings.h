#pragma once

#include <QString>

#include <optional>

namespace kest {

// AirDrop discoverability as the sharing service stores it ("Off", "Contacts Only",
// "Everyone"). Platforms without such a service answer none and do nothing.
class AirDropSettings {
public:
    virtual ~AirDropSettings() = default;

    // The stored mode when it is text; none otherwise.
    virtual std::optional<QString> discoverableMode() = 0;
    // Stores the mode and flushes the preferences.
    virtual void setDiscoverableMode(const QString &mode) = 0;
    // Ends the sharing service's process so that it starts again with the stored mode;
    // not waited for, failure ignored.
    virtual void restartSharingService() = 0;
};

} // namespace kest
