/*
 * Checks that child processes end on time and take their own children with them, both when the
 * helper is ending and when a deadline passes. SlowShell supplies a process tree of two that would
 * last a minute; its pids go through a file, so the tests can wait until both exist and later see
 * that both are gone.
 */
#include "platform/child_processes.h"
#include "platform/helper_ending.h"
#include "platform/tool_process.h"
#include "support/proc_stat.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace kest {
namespace {

using namespace std::chrono_literals;

// A shell that records its own pid and the pid of a child of its own, then waits for that
// child far longer than any test: what a slow thumbnailer or a hanging ping looks like.
struct SlowShell {
    QTemporaryDir dir;
    QString pids = dir.filePath(QStringLiteral("pids"));

    QStringList arguments() const
    {
        // In the script $$ is the shell and $! its background sleep, each appended on a line of
        // its own. The final wait keeps the shell alive as the parent.
        return {QStringLiteral("-c"), QStringLiteral("echo $$ >> '%1'; sleep 60 & echo $! >> '%1'; wait").arg(pids)};
    }
    QList<qint64> recorded() const
    {
        QList<qint64> found;
        QFile file(pids);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    found.append(line.toLongLong());
        return found;
    }
    // Also true while nothing is recorded, so callers first wait for two pids.
    bool allGone() const
    {
        for (const qint64 pid : recorded())
            if (!test::processEnded(pid))
                return false;
        return true;
    }
};

TEST(ChildProcesses, TheHelperEndingKillsTheToolItWaitsForWithWhatItStarted)
{
    SlowShell shell;
    ToolProcess run;
    // runToolProcess blocks until the tool ends, hence the thread. The worker writes run, and the
    // test reads it only after wait() has returned true.
    std::unique_ptr<QThread> worker(QThread::create([&] { run = runToolProcess(QStringLiteral("/bin/sh"), shell.arguments()); }));
    worker->start();
    ASSERT_TRUE(test::waitUntil([&] { return shell.recorded().size() == 2; }, 10s));

    QElapsedTimer clock;
    clock.start();
    {
        // Its scope is the ending: the running tool is killed, and new ones are refused until the
        // closing brace.
        const HelperEnding ending;
        ASSERT_TRUE(worker->wait(QDeadlineTimer(2s))) << "the worker still waits for its tool";
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_TRUE(run.started);
        EXPECT_FALSE(run.exitedNormally);
        // The shell is reaped; its orphaned child is reaped by the system once killed.
        EXPECT_TRUE(test::waitUntil([&] { return shell.allGone(); }, 2s));

        EXPECT_FALSE(runToolProcess(QStringLiteral("/bin/echo"), {QStringLiteral("late")}).started)
            << "nothing starts while the helper is ending";
    }
    const ToolProcess after = runToolProcess(QStringLiteral("/bin/echo"), {QStringLiteral("again")});
    EXPECT_TRUE(after.started);
    EXPECT_EQ(after.output, "again\n");
}

TEST(ChildProcesses, AChildPastItsDeadlineIsKilledWithItsGroup)
{
    SlowShell shell;
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(shell.arguments());
    // Has to precede start(), as the group is set up when the child is launched. Without a group
    // of its own, the sleep would not be reached together with the shell.
    leadOwnProcessGroup(process);
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(test::waitUntil([&] { return shell.recorded().size() == 2; }, 10s));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(awaitChild(process, QDeadlineTimer(200ms)));
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(process.state(), QProcess::NotRunning);
    EXPECT_TRUE(test::waitUntil([&] { return shell.allGone(); }, 2s)) << "the shell's own child too";

    QProcess quick;
    quick.setProgram(QStringLiteral("/bin/sh"));
    // Two writes with a pause between them show that output is gathered until the child exits, not
    // just from the first read.
    quick.setArguments({QStringLiteral("-c"), QStringLiteral("printf a; sleep 0.1; printf b")});
    quick.start();
    ASSERT_TRUE(quick.waitForStarted());
    QByteArray output;
    EXPECT_TRUE(awaitChild(quick, QDeadlineTimer(10s), &output));
    EXPECT_EQ(output, "ab");
}

} // namespace
} // namespace kest
