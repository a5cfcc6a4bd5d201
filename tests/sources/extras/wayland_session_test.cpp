#include "display_rig.h"

#include "platform/linux/x11_app_watcher.h"
#include "platform/linux/x11_idle_clock.h"
#include "support/nested_weston.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRasterWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

// What the extras read in a Wayland session with XWayland beside it, as Debian's default
// desktop runs: a nested weston plays the compositor, wl-copy and wl-paste are the native
// programs that copy and paste, xterm is an X11 program and weston-simple-shm a native one.
// The test program runs itself again in that session, where the cases below do the work:
// once on the platform plugin the helper picks there, once on Qt's Wayland plugin (as a user
// who names it gets); run directly, those skip.

using namespace kest;
using namespace kest::test;

namespace {

const char waylandChildMark[] = "KEST_WAYLAND_SESSION_CHILD";

bool inWaylandChild()
{
    return qEnvironmentVariableIsSet(waylandChildMark);
}

QByteArray pasteNatively()
{
    return runServing(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
}

// A program of the session that runs until the test ends.
struct SessionProgram {
    QProcess process;
    explicit SessionProgram(const QString &program, const QStringList &arguments = {})
    {
        process.start(program, arguments);
    }
    ~SessionProgram()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

TEST(ExtrasInWaylandSession, NativeCopiesArriveAndTheTabletsWriteReachesNativePrograms)
{
    if (!inWaylandChild())
        GTEST_SKIP() << "runs in the session of ExtrasWaylandSession";
    // XWayland first: the compositor hands every copy on to X11 programs.
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    DisplayRig rig;
    runServing(QStringLiteral("wl-copy"), {QStringLiteral("von wayland")});
    nudgeWestonWindowManager();
    rig.pollUntilSent(std::chrono::seconds(10));
    rig.pollFor(std::chrono::milliseconds(500));
    ASSERT_EQ(rig.kinds(), QStringList{"clipboard"});
    EXPECT_EQ(rig.sentOf<msg::Clipboard>().first().value.text, "von wayland");

    rig.sent.clear();
    rig.source->handle(msg::SetClipboard{Clip{QStringLiteral("yo"), std::nullopt, {}}});
    rig.pollFor(std::chrono::milliseconds(500));
    EXPECT_EQ(pasteNatively(), "yo");
    rig.pollFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(rig.sent.isEmpty()) << "our own write came back";
}

TEST(ExtrasInWaylandSession, ANativeWindowInFrontLeavesNoFrontmostApplication)
{
    if (!inWaylandChild())
        GTEST_SKIP() << "runs in the session of ExtrasWaylandSession";
    X11AppWatcher watcher({}, [](const WindowIdentity &window) {
        return window.wmClass == QLatin1String("XTerm") ? RunningApp{QStringLiteral("xterm"), true} : RunningApp{};
    });
    ASSERT_TRUE(watcher.connected());
    const auto front = [&] { return watcher.activeApp() ? watcher.activeApp()->bundleID : QStringLiteral("none"); };

    SessionProgram xterm(QStringLiteral("xterm"));
    EXPECT_TRUE(waitUntil([&] { return front() == "xterm"; }, std::chrono::seconds(20))) << front().toStdString();
    // The compositor gives the new native window the keyboard; X11 then has no active window.
    SessionProgram native(QStringLiteral("weston-simple-shm"));
    EXPECT_TRUE(waitUntil([&] { return front() == "none"; }, std::chrono::seconds(20))) << front().toStdString();
}

TEST(ExtrasInWaylandSession, TheIdleClockCannotTellThroughXWayland)
{
    if (!inWaylandChild())
        GTEST_SKIP() << "runs in the session of ExtrasWaylandSession";
    // XWayland has no screen-saver extension, and sees only X11 programs' input anyway.
    X11IdleClock clock;
    EXPECT_EQ(clock.secondsSinceLastInput(), std::nullopt);
}

TEST(ExtrasOnWaylandPlugin, TheClipboardIsNotAvailable)
{
    if (!inWaylandChild())
        GTEST_SKIP() << "runs in the session of ExtrasWaylandSession";
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    runServing(QStringLiteral("wl-copy"), {QStringLiteral("copied before")});
    DisplayRig rig;
    // Qt's Wayland plugin reports the clipboard as changed when one of our windows takes
    // focus: a copy made long before would go out as new.
    QRasterWindow window;
    window.resize(80, 60);
    window.show();
    EXPECT_TRUE(waitUntil([&] { return window.isActive(); }, std::chrono::seconds(20)));
    rig.pollFor(std::chrono::milliseconds(500));
    EXPECT_EQ(rig.kinds(), QStringList{});

    rig.source->handle(msg::SetClipboard{Clip{QStringLiteral("yo"), std::nullopt, {}}});
    rig.pollFor(std::chrono::milliseconds(500));
    EXPECT_EQ(pasteNatively(), "copied before");
    EXPECT_EQ(rig.kinds(), QStringList{});
}

// Runs the filtered cases of this program in the session; their output when they fail.
void runInSession(const NestedWeston &session, const QString &filter, int cases, const QString &plugin = {})
{
    QProcessEnvironment environment = session.environment();
    environment.insert(QString::fromLatin1(waylandChildMark), QStringLiteral("1"));
    if (!plugin.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), plugin);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] %1 test").arg(cases).toUtf8())) << output.constData();
}

TEST(ExtrasWaylandSession, RunsTheSessionCasesUnderNestedWeston)
{
    if (inWaylandChild())
        GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
        GTEST_SKIP() << "weston is not installed";
    NestedWeston session;
    if (!session.running())
        GTEST_SKIP() << "weston did not start: " << session.log().constData();
    for (const char *tool : {"wl-copy", "wl-paste", "xterm", "weston-simple-shm"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool << " is not installed";

    runInSession(session, QStringLiteral("ExtrasInWaylandSession.*"), 3);
    runInSession(session, QStringLiteral("ExtrasOnWaylandPlugin.*"), 1, QStringLiteral("wayland"));
}

} // namespace
