#include "platform/tool_runner.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kest {
namespace {

QString runSh(const char *script)
{
    return runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(script)});
}

// Unlike the strict runner, the exit status does not matter; only output that is UTF-8 does.
TEST(ToolRunner, OutputWhateverTheExitUnlessItIsNotUtf8)
{
    EXPECT_EQ(runSh("echo err >&2; echo ok"), QStringLiteral("ok\n"));
    EXPECT_EQ(runSh("echo partial; exit 1"), QStringLiteral("partial\n"));
    EXPECT_EQ(runSh("printf 'caf\\303\\251'"), QStringLiteral("café"));
    EXPECT_EQ(runSh("printf 'ok\\377'"), QString());
    EXPECT_EQ(runTool(QStringLiteral("/nonexistent/tool"), {}), QString());
    EXPECT_EQ(runToolReporting(QStringLiteral("/nonexistent/tool"), {}).pid, 0);
}

TEST(ToolRunner, RunsUnderTheCLocaleAndReportsItsPid)
{
    const ToolOutput output = runToolReporting(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                                                           QStringLiteral("echo $LC_ALL $$")});
    const QStringList words = output.text.trimmed().split(u' ');
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[0], "C");
    EXPECT_EQ(words[1].toLongLong(), output.pid);
    EXPECT_NE(output.pid, qint64(getpid()));
    EXPECT_EQ(runTool(QStringLiteral("/bin/echo"), {QStringLiteral("$(id) ; `x`")}), QStringLiteral("$(id) ; `x`\n"));
}

// A tool still running at its limit is killed and reaped; what it printed by then is not its
// answer. One that ends in time is not touched.
TEST(ToolRunner, KilledAtItsTimeLimit)
{
    QElapsedTimer clock;
    clock.start();
    const ToolOutput late = runToolReporting(QStringLiteral("/bin/sh"),
                                             {QStringLiteral("-c"), QStringLiteral("echo early; exec sleep 60")}, 200);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(late.text, QString());
    ASSERT_GT(late.pid, 0);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(late.pid)));

    EXPECT_EQ(runToolReporting(QStringLiteral("/bin/echo"), {QStringLiteral("on time")}, 5000).text,
              QStringLiteral("on time\n"));
}

} // namespace
} // namespace kest
