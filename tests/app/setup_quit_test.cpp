#include "app/helper_process.h"
#include "app/helper_quit.h"
#include "app/quit_signals.h"
#include "app/setup/setup_view.h"
#include "app/shell.h"
#include "app/window_makers.h"
#include "setup_rig.h"
#include "support/wait.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

// Quitting the helper while the first-run wizard is open is no finishing of setup: the
// application closes every window as it quits, and only the user's close of the wizard or
// its "시작하기" mark setup finished. The next start shows the wizard again.

namespace kest {
namespace {

using namespace std::chrono_literals;

bool setupFlag(const Server &server, const char *key)
{
    return server.preferences().boolean(QString::fromLatin1(key)).value_or(false);
}

// Runs the application's own event loop, as the helper does, until `quit` ends it.
int runHelperLoopUntilQuit(const std::function<void()> &quit)
{
    QTimer::singleShot(0, qApp, quit);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        ADD_FAILURE() << "the helper did not quit";
        QCoreApplication::exit(1);
    });
    giveUp.start(20s);
    return QCoreApplication::exec();
}

TEST(SetupQuit, EachWayOfQuittingLeavesTheWizardToComeBack)
{
    using Quit = std::function<void(WindowMakers &)>;
    const std::pair<const char *, Quit> ways[] = {
        // The settings window's "도우미 종료", the same quit as the menu's "종료".
        {"quit button",
         [](WindowMakers &windows) {
             windows.showHelperSettings();
             QTest::mouseClick(windows.settingsWindow()->findChild<QPushButton *>(QStringLiteral("quit")),
                               Qt::LeftButton);
         }},
        // Logout, `systemctl --user stop`.
        {"SIGTERM", [](WindowMakers &) { ::raise(SIGTERM); }},
        // The wizard's relaunch link; the new copy is not started here.
        {"relaunch",
         [](WindowMakers &windows) {
             QTest::mouseClick(windows.setupWindow()->findChild<QPushButton *>(QStringLiteral("relaunchLink")),
                               Qt::LeftButton);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.first);
        test::SetupRig rig;
        rig.pair();
        rig.gates->disk = false; // the wizard opens at its disk step, with the relaunch link
        SetupEnvironment env = rig.env();
        env.relaunch = quitHelper;
        const WindowContents contents{.setup = [&env](QWidget *window, std::function<void()> close) -> QWidget * {
            return new SetupView(env, std::move(close), window);
        }};
        const QuitSignals endSignals(quitHelper);
        auto windows = std::make_unique<WindowMakers>(rig.server, contents, quitHelper);
        windows->showSetup();
        ASSERT_TRUE(setupFlag(rig.server, "setupStarted"));

        EXPECT_EQ(runHelperLoopUntilQuit([&] { way.second(*windows); }), 0);
        EXPECT_TRUE(setupFlag(rig.server, "setupStarted"));
        EXPECT_FALSE(setupFlag(rig.server, "setupDone"));

        // The process ends; the next start makes its decision on the same preferences.
        windows.reset();
        WindowMakers next(rig.server, contents, {});
        decideAndShow(rig.server, next, [&env] { return needsSetup(env); });
        EXPECT_NE(next.setupWindow(), nullptr) << "the next start shows the wizard";
        EXPECT_EQ(next.settingsWindow(), nullptr);
    }
}

// The built helper in a fresh home opens the wizard; logging out (SIGTERM) leaves setup
// begun and unfinished in its preferences file.
TEST(SetupQuit, TheHelperEndedWithTheWizardOpenLeavesSetupBegun)
{
    test::Helpers helpers;
    QProcess &helper = helpers.start([] { ::signal(SIGTERM, SIG_DFL); });
    // The file's own lines, not QSettings: a read-only QSettings that reads the file while
    // the helper replaces it can keep the older text under the newer file's size and time,
    // and then takes it as unchanged for as long as the process lives.
    const auto setupFlags = [&] {
        QFile file(helpers.preferencesPath());
        QStringList flags;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.startsWith("setupStarted=") || line.startsWith("setupDone="))
                    flags << QString::fromUtf8(line.trimmed());
            }
        }
        flags.sort(Qt::CaseSensitive);
        return flags.join(QLatin1Char(' ')).toStdString();
    };
    const std::string begun = "setupDone=false setupStarted=true";
    ASSERT_TRUE(test::waitUntil([&] { return setupFlags() == begun; }, 60s)) << "the wizard opened: " << setupFlags() << "\n" << helpers.runningStacks();

    ::kill(pid_t(helper.processId()), SIGTERM);
    ASSERT_TRUE(test::Helpers::finishes(helper, 30s));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_EQ(setupFlags(), begun);
}

} // namespace
} // namespace kest
