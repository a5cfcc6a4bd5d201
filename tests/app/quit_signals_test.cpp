#include "app/helper_process.h"
#include "app/large_icon_apps.h"
#include "app/quit_signals.h"
#include "support/secret_session.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include <signal.h>

// The built helper ends through its own quit on each of the signals that end a desktop
// session's programs, as from the menu: exit status 0, promptly.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

TEST(QuitSignals, EachEndSignalQuitsTheHelperWithStatusZero)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        Helpers helpers;
        // Whatever the test runner ignores (a shell's background job ignores SIGINT).
        QProcess &helper = helpers.start([number] { ::signal(number, SIG_DFL); });
        ASSERT_TRUE(helpers.waitUntilRunning(helper)) << number;
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(helper.processId()), number);
        ASSERT_TRUE(Helpers::finishes(helper, 10s)) << number;
        EXPECT_LT(clock.elapsed(), 2000) << number;
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << number;
        EXPECT_EQ(helper.exitCode(), 0) << number;
        EXPECT_FALSE(helpers.nameIsHeld()) << "the copy let its name go";
    }
}

// Started with hangups ignored, as by nohup, the helper outlives its terminal.
TEST(QuitSignals, AHangupIgnoredAtStartStaysIgnored)
{
    Helpers helpers;
    QProcess &helper = helpers.start([] { ::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(helpers.waitUntilRunning(helper));
    ::kill(pid_t(helper.processId()), SIGHUP);
    EXPECT_FALSE(helper.waitForFinished(500)) << "a hangup ended the helper";
    ::kill(pid_t(helper.processId()), SIGTERM);
    ASSERT_TRUE(Helpers::finishes(helper, 10s));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
}

// A starting helper draws the icons of every installed application on a worker, which takes
// seconds with large icons: quitting stops it rather than waits for it.
TEST(QuitSignals, QuittingDuringTheApplicationScanIsPrompt)
{
    Helpers helpers;
    installApplicationsWithLargeIcons(helpers.dataHome(), 150);
    QProcess &helper = helpers.start();
    ASSERT_TRUE(helpers.waitUntilRunning(helper));
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(helper.processId()), SIGTERM);
    ASSERT_TRUE(Helpers::finishes(helper, 30s));
    RecordProperty("exitDuringScanMs", int(clock.elapsed()));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
}

// Once the helper tears down, a second end signal is not queued behind the first: it ends
// the process at once.
TEST(QuitSignalsDeathTest, ASecondEndSignalDuringTeardownEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QuitSignals quitSignals([] { QCoreApplication::quit(); });
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            QCoreApplication::exec();
            // Teardown: the first signal's quit has run.
            ::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

// The helper against a keyring that takes every call and never answers: its start-up read
// of the pairing code is still waiting when the end signal comes, and must not hold the end.
TEST(QuitSignals, AKeyringThatNeverAnswersDoesNotHoldTheEnd)
{
    KEST_IN_SECRET_SESSION("silent");
    Helpers helpers;
    helpers.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    QProcess &helper = helpers.start([] { ::signal(SIGTERM, SIG_DFL); });
    ASSERT_TRUE(helpers.waitUntilRunning(helper));
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(helper.processId()), SIGTERM);
    ASSERT_TRUE(Helpers::finishes(helper, 30s));
    RecordProperty("exitWithSilentKeyringMs", int(clock.elapsed()));
    std::printf("exit with a silent keyring: %lld ms after SIGTERM\n", static_cast<long long>(clock.elapsed()));
    // The keyring's own limit is 5 s a call, and the read of the code makes two: a helper
    // that waits for them takes 10 s; one that does not ends in well under a second, and
    // in a few seconds on a machine loaded to the full.
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
}

} // namespace
} // namespace kest
