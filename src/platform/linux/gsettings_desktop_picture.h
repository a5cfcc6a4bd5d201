#pragma once

#include "platform/desktop_picture.h"

#include <QString>

typedef struct _GSettingsBackend GSettingsBackend;

namespace kest {

// The desktop picture as GNOME keeps it (org.gnome.desktop.background), the dark
// variant while the desktop prefers dark colours. Desktops without that schema have no
// picture to report.
class GSettingsDesktopPicture final : public DesktopPicture {
public:
    // Reads the desktop's settings; given a file, reads settings kept in that key file
    // instead (the layout GLib's key-file settings backend writes).
    explicit GSettingsDesktopPicture(const QString &settingsFile = {});
    ~GSettingsDesktopPicture() override;
    GSettingsDesktopPicture(const GSettingsDesktopPicture &) = delete;
    GSettingsDesktopPicture &operator=(const GSettingsDesktopPicture &) = delete;

    std::optional<QUrl> pictureURL() const override;

private:
    GSettingsBackend *backend_ = nullptr;
};

} // namespace kest
