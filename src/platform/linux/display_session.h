#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace kest {

// The graphical session a process was started in, as its environment tells.
struct DisplaySession {
    bool xDisplay = false;       // $DISPLAY names an X server: XWayland's inside a Wayland session
    bool waylandDisplay = false; // $WAYLAND_DISPLAY names a compositor's socket
    bool wayland = false;        // a Wayland session: a socket named, or XDG_SESSION_TYPE=wayland
    QByteArray chosenPlugins;    // the user's choice of Qt's platform plugin ($QT_QPA_PLATFORM)

    static DisplaySession of(const QProcessEnvironment &environment);
    static DisplaySession current() { return of(QProcessEnvironment::systemEnvironment()); }
};

// The Qt platform plugins to ask for, in order of preference and separated by ';'. Without
// a display the helper runs offscreen. In a Wayland session that has XWayland it takes X11
// first: Qt's Wayland plugin follows the clipboard only while one of our windows has focus,
// which a tray helper never has, and its writes there are refused by the compositor;
// through XWayland the compositor passes every copy on. Wayland itself follows when XWayland
// cannot be reached. The user's own choice ($QT_QPA_PLATFORM) comes first when named.
// Offscreen always ends the list: a display that cannot be reached (a stale $DISPLAY from an
// old session, an ssh login) leaves the helper serving its tablets instead of aborting.
QByteArray qtPlatformPlugins(const DisplaySession &session);

// The one log line for a session that names a display the helper could not reach, given the
// platform Qt started; empty when it runs on the display asked for, or on none named.
QString displayFallbackNotice(const DisplaySession &session, const QString &platformName);

} // namespace kest
