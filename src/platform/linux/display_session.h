#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

namespace kest {

// The graphical session a process was started in, as its environment tells.
struct DisplaySession {
    bool xDisplay = false;       // $DISPLAY names an X server: XWayland's inside a Wayland session
    bool waylandDisplay = false; // $WAYLAND_DISPLAY names a compositor's socket
    bool wayland = false;        // a Wayland session: a socket named, or XDG_SESSION_TYPE=wayland
    bool pluginChosen = false;   // the user named Qt's platform plugin ($QT_QPA_PLATFORM)

    static DisplaySession of(const QProcessEnvironment &environment);
    static DisplaySession current() { return of(QProcessEnvironment::systemEnvironment()); }
};

// The Qt platform plugins to ask for, in order of preference and separated by ';'; empty
// leaves the choice to Qt (or to the user, who named one). Without a display the helper
// runs offscreen. In a Wayland session that has XWayland it takes X11 first: Qt's Wayland
// plugin follows the clipboard only while one of our windows has focus, which a tray helper
// never has, and its writes there are refused by the compositor; through XWayland the
// compositor passes every copy on. Wayland itself follows when XWayland cannot be reached.
QByteArray qtPlatformPlugins(const DisplaySession &session);

} // namespace kest
