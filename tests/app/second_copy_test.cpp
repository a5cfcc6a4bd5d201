#include "app/helper_process.h"
#include "app/large_icon_apps.h"
#include "support/wait.h"

#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>

// The built helper, started more than once by the same user, in a private home with no
// display, no session bus and no configuration.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

TEST(SecondCopy, TheOlderHelperQuitsCleanlyAndTheNewerStays)
{
    Helpers helpers;
    QProcess &first = helpers.start();
    ASSERT_TRUE(helpers.waitUntilRunning(first)) << "the first copy started";

    QProcess &second = helpers.start();
    ASSERT_TRUE(Helpers::finishes(first, 30s)) << "the first copy was asked to quit";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    ASSERT_TRUE(helpers.waitUntilRunning(second));
    EXPECT_EQ(second.state(), QProcess::Running);

    // A copy that was killed leaves its socket behind; the next one replaces it.
    second.kill();
    ASSERT_TRUE(second.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(helpers.socketPath()));
    QProcess &third = helpers.start();
    ASSERT_TRUE(helpers.waitUntilRunning(third));
    EXPECT_EQ(third.state(), QProcess::Running);
    ::kill(pid_t(third.processId()), SIGTERM);
    ASSERT_TRUE(Helpers::finishes(third, 10s));
    EXPECT_EQ(third.exitStatus(), QProcess::NormalExit) << "SIGTERM runs the helper's own quit";
    EXPECT_EQ(third.exitCode(), 0);
}

// Three launches at once (a double click, autostart beside a manual start) while a copy
// runs: each new copy asks the one before it, so one copy is left, and it holds the name:
// a fourth launch replaces it.
TEST(SecondCopy, LaunchesAtOnceLeaveOneCopyThatAnswersTheNext)
{
    Helpers helpers;
    QProcess &first = helpers.start();
    ASSERT_TRUE(helpers.waitUntilRunning(first)) << "the first copy started";

    QList<QProcess *> together;
    for (int launch = 0; launch < 3; ++launch)
        together.append(&helpers.start());
    ASSERT_TRUE(Helpers::finishes(first, 30s)) << "the first copy was asked to quit";
    const auto running = [&] {
        return std::count_if(together.begin(), together.end(),
                             [](QProcess *p) { return p->state() != QProcess::NotRunning; });
    };
    ASSERT_TRUE(waitUntil([&] { return running() == 1; }, 60s))
        << running() << " of the three copies still run\n" << helpers.runningStacks();
    QProcess *left = *std::find_if(together.begin(), together.end(),
                                   [](QProcess *p) { return p->state() != QProcess::NotRunning; });
    for (QProcess *p : std::as_const(together)) {
        if (p != left) {
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
    }
    ASSERT_TRUE(helpers.waitUntilRunning(*left));

    QProcess &fourth = helpers.start();
    ASSERT_TRUE(Helpers::finishes(*left, 30s)) << "the copy left was reachable";
    EXPECT_EQ(left->exitCode(), 0);
    ASSERT_TRUE(helpers.waitUntilRunning(fourth));
}

// The tests count a copy as started once its event loop runs, not once its socket listens
// (which it does before): a copy that never reaches its loop fails the wait, with its stacks.
TEST(SecondCopy, ACopyWhoseLoopDoesNotRunIsNotCountedAsStarted)
{
    Helpers helpers;
    QProcess &copy = helpers.start();
    ASSERT_TRUE(helpers.waitUntilRunning(copy));
    ::kill(pid_t(copy.processId()), SIGSTOP);
    EXPECT_TRUE(helpers.nameIsHeld()) << "the socket still takes connections";
    const ::testing::AssertionResult running = helpers.waitUntilRunning(copy, 3s);
    EXPECT_FALSE(running);
    EXPECT_THAT(running.message(), ::testing::HasSubstr("in main"));
    ::kill(pid_t(copy.processId()), SIGCONT);
    ::kill(pid_t(copy.processId()), SIGTERM);
    EXPECT_TRUE(Helpers::finishes(copy, 10s));
}

// The application scan (and the other workers) must be over before the application object
// goes: a worker still decoding an icon while the process exits crashed in the image
// plug-ins being unloaded.
TEST(SecondCopy, AnOlderHelperAskedToQuitWhileScanningApplicationsExitsCleanly)
{
    for (int round = 0; round < 3; ++round) {
        Helpers helpers;
        installApplicationsWithLargeIcons(helpers.dataHome(), 40);
        QProcess &first = helpers.start();
        ASSERT_TRUE(helpers.waitUntilRunning(first));
        helpers.start();
        ASSERT_TRUE(Helpers::finishes(first, 60s)) << "round " << round;
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << "round " << round;
        EXPECT_EQ(first.exitCode(), 0) << "round " << round;
    }
}

} // namespace
} // namespace kest
