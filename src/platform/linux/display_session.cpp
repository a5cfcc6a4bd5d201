#include "platform/linux/display_session.h"

namespace kest {

DisplaySession DisplaySession::of(const QProcessEnvironment &environment)
{
    const auto isSet = [&](const char *name) { return !environment.value(QLatin1String(name)).isEmpty(); };
    DisplaySession session;
    session.xDisplay = isSet("DISPLAY");
    session.waylandDisplay = isSet("WAYLAND_DISPLAY");
    session.wayland = session.waylandDisplay
                      || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    session.pluginChosen = isSet("QT_QPA_PLATFORM");
    return session;
}

QByteArray qtPlatformPlugins(const DisplaySession &session)
{
    if (session.pluginChosen)
        return {};
    if (!session.xDisplay && !session.waylandDisplay)
        return QByteArrayLiteral("offscreen");
    if (session.xDisplay && session.wayland)
        return QByteArrayLiteral("xcb;wayland");
    return {};
}

} // namespace kest
