/*
 * Reads the display variables of an environment and derives from them the plugin list for Qt and,
 * after Qt has started, a log line if it ended up offscreen. Both results go through
 * displayPlugins, so the notice is judged by the same wishes that made the list.
 */
#include "platform/linux/display_session.h"

namespace kest {

namespace {

const QByteArray offscreen = QByteArrayLiteral("offscreen");

// The display plugins the session points at, before the offscreen fallback.
QByteArray displayPlugins(const DisplaySession &session)
{
    if (!session.chosenPlugins.isEmpty())
        return session.chosenPlugins;
    // Tests wayland, not waylandDisplay: DISPLAY together with XDG_SESSION_TYPE=wayland is enough
    // for both plugins, even with no socket named.
    if (session.xDisplay && session.wayland)
        return QByteArrayLiteral("xcb;wayland");
    if (session.xDisplay)
        return QByteArrayLiteral("xcb");
    if (session.waylandDisplay)
        return QByteArrayLiteral("wayland");
    return {};
}

} // namespace

DisplaySession DisplaySession::of(const QProcessEnvironment &environment)
{
    // A variable set to an empty string counts as unset.
    const auto isSet = [&](const char *name) { return !environment.value(QLatin1String(name)).isEmpty(); };
    DisplaySession session;
    session.xDisplay = isSet("DISPLAY");
    session.waylandDisplay = isSet("WAYLAND_DISPLAY");
    session.wayland = session.waylandDisplay
                      || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    session.chosenPlugins = environment.value(QStringLiteral("QT_QPA_PLATFORM")).toLocal8Bit();
    return session;
}

QByteArray qtPlatformPlugins(const DisplaySession &session)
{
    const QByteArray display = displayPlugins(session);
    if (display.isEmpty())
        return offscreen;
    // A list that already names offscreen keeps its order; otherwise "xcb" becomes
    // "xcb;offscreen".
    if (display.split(';').contains(offscreen))
        return display;
    return display + ';' + offscreen;
}

QString displayFallbackNotice(const DisplaySession &session, const QString &platformName)
{
    const QByteArray display = displayPlugins(session);
    if (platformName != QLatin1String(offscreen) || display.isEmpty() || display.split(';').contains(offscreen))
        return {};
    return QStringLiteral("Ormelin: 디스플레이 연결 실패, 화면 없이 실행 (%1)").arg(QString::fromLocal8Bit(display));
}

} // namespace kest
