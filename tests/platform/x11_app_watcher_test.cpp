#include "platform/linux/x11_app_watcher.h"

#include "support/wait.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace kest;
using kest::test::Xvfb;

namespace {

// Plays the window manager: makes client windows and publishes the root properties.
class FakeWindowManager
{
public:
    explicit FakeWindowManager(const QString &display)
    {
        c_ = xcb_connect(display.toLatin1().constData(), nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~FakeWindowManager() { xcb_disconnect(c_); }

    xcb_window_t window(const QByteArray &wmClass, quint32 pid, const QByteArray &gtkID = {})
    {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray classValue = wmClass.toLower() + '\0' + wmClass + '\0';
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            classValue.size(), classValue.constData());
        if (pid)
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        if (!gtkID.isEmpty())
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"), 8,
                                gtkID.size(), gtkID.constData());
        xcb_flush(c_);
        return w;
    }
    void setClients(const QList<xcb_window_t> &windows)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                            windows.size(), windows.constData());
        xcb_flush(c_);
    }
    void activate(xcb_window_t w)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(c_);
    }
    // Returns once the server has handled everything sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }
    xcb_connection_t *c_;
    xcb_window_t root_;
};

// Window classes and GTK application IDs of the desktop entries this test pretends exist.
RunningApp identify(const WindowIdentity &w)
{
    if (w.gtkApplicationID == "org.gamma")
        return {"org.gamma", true};
    if (w.wmClass == "Alpha")
        return {"org.alpha", true};
    if (w.wmClass == "Beta")
        return {"org.beta", true};
    if (w.wmClass == "Daemon")
        return {"org.daemon", false};
    return {};
}

QStringList idsOf(const QList<RunningApp> &apps)
{
    QStringList ids;
    for (const RunningApp &app : apps)
        ids << app.bundleID + (app.regular ? "" : "(background)");
    return ids;
}

// Lets the watcher read what the window manager just published.
void settle(FakeWindowManager &wm)
{
    wm.sync();
    test::spin(std::chrono::milliseconds(100));
}

} // namespace

TEST(X11AppWatcher, FollowsClientListAndActiveWindow)
{
    Xvfb server;
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
    FakeWindowManager wm(server.display());

    const xcb_window_t alpha1 = wm.window("Alpha", 100), alpha2 = wm.window("Alpha", 100),
                       beta = wm.window("Beta", 200), daemon = wm.window("Daemon", 300);
    wm.setClients({alpha1, beta, alpha2, daemon});
    wm.activate(alpha1);
    wm.sync();

    X11AppWatcher watcher(server.display(), identify);
    ASSERT_TRUE(watcher.connected());
    int launched = 0, terminated = 0;
    QStringList activations;
    QObject::connect(&watcher, &X11AppWatcher::launched, [&] { ++launched; });
    QObject::connect(&watcher, &X11AppWatcher::terminated, [&] { ++terminated; });
    QObject::connect(&watcher, &X11AppWatcher::activated, [&](const QString &id) { activations << id; });
    // One entry per process, in client order; what ran before the watcher is not "launched".
    EXPECT_EQ(idsOf(watcher.runningApps()), (QStringList{"org.alpha", "org.beta", "org.daemon(background)"}));

    const xcb_window_t gamma = wm.window("gamma-window", 400, "org.gamma");
    wm.setClients({alpha1, beta, alpha2, daemon, gamma});
    settle(wm);
    EXPECT_EQ(launched, 1);
    EXPECT_EQ(idsOf(watcher.runningApps()), (QStringList{"org.alpha", "org.beta", "org.daemon(background)", "org.gamma"}));

    // Another window of a running process launches nothing; closing one of two windows ends nothing.
    const xcb_window_t alpha3 = wm.window("Alpha", 100);
    wm.setClients({alpha1, beta, alpha2, daemon, gamma, alpha3});
    wm.setClients({alpha1, beta, daemon, gamma, alpha3});
    settle(wm);
    EXPECT_EQ(launched, 1);
    EXPECT_EQ(terminated, 0);

    wm.setClients({alpha1, daemon, gamma, alpha3});
    settle(wm);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(idsOf(watcher.runningApps()), (QStringList{"org.alpha", "org.daemon(background)", "org.gamma"}));

    // Switching windows within the active application activates nothing; another one does.
    // No active window (focus passing, or under XWayland a native Wayland window in front)
    // activates nothing either, but leaves nothing frontmost.
    // (The watcher reads the property when told it changed, so each switch is let through.)
    const xcb_window_t stranger = wm.window("Stranger", 500);
    QStringList fronts;
    for (xcb_window_t w : {alpha3, gamma, xcb_window_t(0), stranger, alpha1, xcb_window_t(0), alpha3}) {
        wm.activate(w);
        settle(wm);
        fronts << (watcher.activeApp() ? watcher.activeApp()->bundleID : QStringLiteral("none"));
    }
    EXPECT_EQ(activations, (QStringList{"org.gamma", "", "org.alpha"}));
    EXPECT_EQ(fronts, (QStringList{"org.alpha", "org.gamma", "none", "", "org.alpha", "none", "org.alpha"}));
}

TEST(X11AppWatcher, WithoutADisplayListsAndReportsNothing)
{
    X11AppWatcher watcher(":no-such-display", identify);
    EXPECT_FALSE(watcher.connected());
    EXPECT_TRUE(watcher.runningApps().isEmpty());
}
