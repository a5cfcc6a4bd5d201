#include "app/helper_process.h"
#include "app/large_icon_apps.h"
#include "support/wait.h"

#include <QElapsedTimer>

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

} // namespace
} // namespace kest
