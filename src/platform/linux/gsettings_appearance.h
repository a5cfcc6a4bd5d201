#pragma once

#include "platform/appearance_settings.h"

#include "platform/linux/dbus_objects.h"

#include <QDBusConnection>
#include <QString>

namespace kest {

// The desktop's colour scheme. Read from the desktop portal's appearance setting when the
// portal answers (1 = prefer dark), else from GSettings `org.gnome.desktop.interface`
// `color-scheme` ('prefer-dark'); written through GSettings. The schema is looked up
// before any GSettings object is made: GLib ends the process on a missing schema.
class GSettingsAppearance final : public AppearanceSettings {
public:
    // `schemaDir`: a folder with compiled schemas to use in place of the system's; `keyfile`:
    // a settings file to use in place of the desktop's settings store. Both empty normally.
    explicit GSettingsAppearance(QDBusConnection sessionBus, QString schemaDir = {}, QString keyfile = {});

    bool darkMode() override;
    void setDarkMode(bool dark) override;

private:
    std::optional<bool> portalPrefersDark();
    // Runs `use` with a GSettings object of the interface schema, when the schema has the key.
    template<class Use>
    void withInterfaceSettings(Use use);

    QDBusConnection m_bus;
    dbus::Backoff m_backoff;
    QString m_schemaDir;
    QString m_keyfile;
};

} // namespace kest
