#pragma once

#include "app/menu_content.h"

#include <QObject>
#include <QSystemTrayIcon>

namespace kest {

// The helper's face on the desktop: an icon in the system tray (StatusNotifierItem or
// XEmbed, whichever the desktop speaks) whose menu is MenuContent. A tray that appears
// after start-up picks the icon up.
class TrayIcon : public QObject {
public:
    TrayIcon(Server &server, MenuActions actions, QObject *parent = nullptr);

    // The application icon, also the tray's.
    static QIcon appIcon();

private:
    MenuContent content_;
    QSystemTrayIcon icon_;
};

} // namespace kest
