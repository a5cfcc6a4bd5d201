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

TEST(DisplaySession, PluginsKeepTheClipboardWhereXWaylandRuns)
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
        // X11: Qt's own choice is X11.
        {environment({{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}), ""},
        {environment({{"DISPLAY", ":0"}}), ""},
        // A Wayland session with XWayland, however it shows: X11 first, Wayland if that fails.
        {environment({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}),
         "xcb;wayland"},
        {environment({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}), "xcb;wayland"},
        {environment({{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}), "xcb;wayland"},
        // Wayland without XWayland: only Qt's Wayland plugin can show anything.
        {environment({{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}), ""},
        // The user's own choice stands, even with no display at all.
        {environment({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}}), ""},
        {environment({{"QT_QPA_PLATFORM", "vnc"}}), ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.environment.toStringList().join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(qtPlatformPlugins(DisplaySession::of(row.environment)), QByteArray(row.plugins));
    }
}
