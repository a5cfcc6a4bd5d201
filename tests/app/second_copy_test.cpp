#include "app/helper_process.h"
#include "support/wait.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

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
    ASSERT_TRUE(waitUntil([&] { return helpers.nameIsHeld(); }, 30s)) << "the first copy started";

    QProcess &second = helpers.start();
    ASSERT_TRUE(first.waitForFinished(30000)) << "the first copy was asked to quit";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return helpers.nameIsHeld(); }, 30s));
    EXPECT_EQ(second.state(), QProcess::Running);

    // A copy that was killed leaves its socket behind; the next one replaces it.
    second.kill();
    ASSERT_TRUE(second.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(helpers.socketPath()));
    QProcess &third = helpers.start();
    ASSERT_TRUE(waitUntil([&] { return helpers.nameIsHeld(); }, 30s));
    EXPECT_EQ(third.state(), QProcess::Running);
    ::kill(pid_t(third.processId()), SIGTERM);
    EXPECT_TRUE(third.waitForFinished(10000));
}

// Installs applications whose icons are large pictures, so that the application scan a
// starting helper runs on a worker is still reading icons when it is asked to quit.
void installApplicationsWithLargeIcons(const QString &dataHome, int count)
{
    QImage noise(1600, 1600, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate();
    }
    const QString icon = dataHome + QStringLiteral("/large-icon.png");
    ASSERT_TRUE(noise.save(icon));
    const QString applications = dataHome + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    for (int i = 0; i < count; ++i) {
        QFile entry(QStringLiteral("%1/large-icon-%2.desktop").arg(applications).arg(i));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Large icon %1\n"
                                   "Exec=true\nIcon=%2\n").arg(i).arg(icon).toUtf8());
    }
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
        ASSERT_TRUE(waitUntil([&] { return helpers.nameIsHeld(); }, 30s));
        helpers.start();
        ASSERT_TRUE(first.waitForFinished(60000)) << "round " << round;
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << "round " << round;
        EXPECT_EQ(first.exitCode(), 0) << "round " << round;
    }
}

} // namespace
} // namespace kest
