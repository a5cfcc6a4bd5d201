#include "platform/linux/display_session.h"

#include <gtest/gtest.h>

using namespace kest;

namespace {

QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> variables)
{
    QProcessEnvironment result;
    for (const auto &[name, value] : variables)
        result.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return result;
}

} // namespace

TEST(DisplaySession, PluginsKeepTheClipboardWhereXWaylandRunsAndEndOffscreen)
{
    struct Row {
        QProcessEnvironment environment;
        const char *plugins;
    };
    const Row rows[] = {
        // Nothing to show on: offscreen, as before a session type is looked at.
        {environment({}), "offscreen"},
        {environment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}), "offscreen"},
        {environment({{"XDG_SESSION_TYPE", "wayland"}}), "offscreen"},
        // X11, offscreen when its server cannot be reached (a stale $DISPLAY).
        {environment({{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}), "xcb;offscreen"},
        {environment({{"DISPLAY", ":0"}}), "xcb;offscreen"},
        // A Wayland session with XWayland, however it shows: X11 first, Wayland if that fails.
        {environment({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}),
         "xcb;wayland;offscreen"},
        {environment({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}), "xcb;wayland;offscreen"},
        {environment({{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}), "xcb;wayland;offscreen"},
        // Wayland without XWayland: only Qt's Wayland plugin can show anything.
        {environment({{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}), "wayland;offscreen"},
        {environment({{"WAYLAND_DISPLAY", "wayland-0"}}), "wayland;offscreen"},
        // The user's own choice comes first, even with no display at all.
        {environment({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}}),
         "wayland;offscreen"},
        {environment({{"QT_QPA_PLATFORM", "vnc"}}), "vnc;offscreen"},
        {environment({{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}}), "offscreen"},
        {environment({{"QT_QPA_PLATFORM", "xcb;offscreen"}}), "xcb;offscreen"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.environment.toStringList().join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(qtPlatformPlugins(DisplaySession::of(row.environment)), QByteArray(row.plugins));
    }
}

// One line in the log when a display was named and Qt could only start offscreen.
TEST(DisplaySession, TheFallbackIsNotedOnlyWhenANamedDisplayWasNotReached)
{
    struct Row {
        QProcessEnvironment environment;
        const char *platform;
        const char *notice;
    };
    const Row rows[] = {
        {environment({{"DISPLAY", ":77"}}), "offscreen", "Ormelin: 디스플레이 연결 실패, 화면 없이 실행 (xcb)"},
        {environment({{"DISPLAY", ":77"}, {"XDG_SESSION_TYPE", "wayland"}}), "offscreen",
         "Ormelin: 디스플레이 연결 실패, 화면 없이 실행 (xcb;wayland)"},
        {environment({{"QT_QPA_PLATFORM", "vnc"}}), "offscreen", "Ormelin: 디스플레이 연결 실패, 화면 없이 실행 (vnc)"},
        // Reached, or nothing named to reach.
        {environment({{"DISPLAY", ":0"}}), "xcb", ""},
        {environment({{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}), "wayland", ""},
        {environment({}), "offscreen", ""},
        {environment({{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}}), "offscreen", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.environment.toStringList().join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(displayFallbackNotice(DisplaySession::of(row.environment), QString::fromLatin1(row.platform)),
                  QString::fromUtf8(row.notice));
    }
}
