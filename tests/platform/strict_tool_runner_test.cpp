/*
 * Runs real commands through runToolStrict and expects text only from a tool that started and
 * exited with 0, nullopt otherwise.
 */
#include "platform/strict_tool_runner.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

std::optional<QString> sh(const char *script)
{
    return runToolStrict(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(script)});
}

TEST(StrictToolRunner, OutputOnlyOnSuccess)
{
    EXPECT_EQ(sh("echo err >&2; echo ok"), QStringLiteral("ok\n"));
    EXPECT_EQ(sh("exit 3"), std::nullopt);
    EXPECT_EQ(sh("echo partial; exit 1"), std::nullopt);
    EXPECT_EQ(sh("kill -9 $$"), std::nullopt);
    // Success without output is an engaged, empty string, distinct from nullopt.
    EXPECT_EQ(sh("true"), QString());
    EXPECT_EQ(runToolStrict(QStringLiteral("/nonexistent/tool"), {}), std::nullopt);
}

TEST(StrictToolRunner, InvalidUtf8IsReplacedAndLargeOutputIsReadWhole)
{
    EXPECT_EQ(sh("printf '\\377'"), QString(QChar(0xFFFD)));
    // More than a Linux pipe holds by default (64 KiB), so the output must be drained while the
    // tool runs.
    const std::optional<QString> big = sh("head -c 300000 /dev/zero | tr '\\0' x");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), 300000);
}

TEST(StrictToolRunner, ArgumentsAreNotInterpreted)
{
    // No shell expands the argument, so echo prints it literally.
    EXPECT_EQ(runToolStrict(QStringLiteral("/bin/echo"), {QStringLiteral("$(id) ; `x` 'q'")}),
              QStringLiteral("$(id) ; `x` 'q'\n"));
}

} // namespace
} // namespace kest
