#pragma once

#include "platform/appearance_settings.h"

#include "platform/linux/dbus_objects.h"

#include <QDBusConnection>
#include <QString>

#include <optional>

struct _GSettings;

namespace kest {

// The desktop's colour scheme. Read from the desktop portal's appearance setting when the
// portal answers (1 = prefer dark), else from GSettings `org.gnome.desktop.interface`
// `color-scheme` ('prefer-dark'); written through GSettings. The schema is looked up
// before any GSettings object is made: GLib ends the process on a missing schema. The one
// GSettings object is made at the first use and kept: a new one at every reading (every 2 s)
// made the settings store subscribe to changes and unsubscribe again each time. Where Qt's
// event loop runs GLib's main context (the usual Linux build), the value read is kept too,
// until the settings' change signal says otherwise. Main thread.
class GSettingsAppearance final : public AppearanceSettings {
public:
    // `schemaDir`: a folder with compiled schemas to use in place of the system's; `keyfile`:
    // a settings file to use in place of the desktop's settings store. Both empty normally.
    explicit GSettingsAppearance(QDBusConnection sessionBus, QString schemaDir = {}, QString keyfile = {});
    ~GSettingsAppearance() override;
    GSettingsAppearance(const GSettingsAppearance &) = delete;
    GSettingsAppearance &operator=(const GSettingsAppearance &) = delete;

    bool darkMode() override;
    void setDarkMode(bool dark) override;

private:
    std::optional<bool> portalPrefersDark();
    // The GSettings object of the interface schema; null when the schema or its key is missing.
    _GSettings *interfaceSettings();

    QDBusConnection m_bus;
    dbus::Backoff m_backoff;
    QString m_schemaDir;
    QString m_keyfile;
    bool m_lookedUp = false;
    _GSettings *m_settings = nullptr;
    bool m_changesArrive = false; // the change signal is connected and will be delivered
    std::optional<bool> m_dark;   // the value read, while no change signal came after it
};

} // namespace kest
