#include "platform/linux/x11_idle_clock.h"

#include "support/wait.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

using namespace kest;
using kest::test::Xvfb;

namespace {

// Moves the pointer on the display, as a user would: the X server counts it as input.
bool moveThePointer(const QString &display, int x)
{
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QStringLiteral("10")});
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

} // namespace

// The idle time grows while nobody touches the display and starts again from 0 at the next
// input.
TEST(X11IdleClock, GrowsWithoutInputAndRestartsAtInput)
{
    Xvfb server;
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
    X11IdleClock clock(server.display());

    ASSERT_TRUE(moveThePointer(server.display(), 20));
    const double justMoved = clock.secondsSinceLastInput().value_or(-1);
    EXPECT_GE(justMoved, 0);
    EXPECT_LT(justMoved, 1);
    test::spin(std::chrono::milliseconds(600));
    const double later = clock.secondsSinceLastInput().value_or(-1);
    EXPECT_GE(later, justMoved + 0.5);
    EXPECT_LT(later, justMoved + 5);

    ASSERT_TRUE(moveThePointer(server.display(), 40));
    EXPECT_LT(clock.secondsSinceLastInput().value_or(later), later);
}

// Without a display it cannot tell, and says so each time rather than claiming fresh input.
TEST(X11IdleClock, WithoutADisplayCannotTell)
{
    X11IdleClock clock(QStringLiteral(":no-such-display"));
    EXPECT_EQ(clock.secondsSinceLastInput(), std::nullopt);
    EXPECT_EQ(clock.secondsSinceLastInput(), std::nullopt);
}
