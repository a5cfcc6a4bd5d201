#include "app/helper_process.h"
#include "build_settings.h"
#include "support/loopback_avahi.h"
#include "support/psk_tablet.h"
#include "support/wait.h"
#include "support/xvfb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

// The built helper on a private X server: a tablet that wants processes, the network check
// and the clipboard gets the extras with this machine's processes, and a copy made by another
// application on that display.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

bool anyLine(const PskTablet &tablet, qsizetype from, const QByteArray &kind, const QByteArray &content)
{
    const QList<QByteArray> &lines = tablet.lines();
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines[i].contains("\"" + kind + "\":") && lines[i].contains(content))
            return true;
    return false;
}

TEST(AvahiHelperExtras, WantedProcessesAndAnOutsideCopyReachTheTablet)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    LoopbackAvahi avahi;
    ASSERT_TRUE(avahi.running()) << avahi.problem().toStdString();
    const QByteArray code = "WXYZ2345";
    PskTablet tablet(opensslKeyHex(code, QByteArray(build::pairingSalt)));
    ASSERT_TRUE(tablet.listening());
    tablet.pingEvery(5000);
    Advertisement ad(QStringLiteral("kest-extras-%1").arg(::getpid()), QStringLiteral("_morvanel._tcp"), tablet.port());
    ASSERT_TRUE(ad.established());
    Xvfb display;
    ASSERT_FALSE(display.display().isEmpty());

    Helpers helpers(/*systemBus=*/true);
    helpers.writePreferences("[General]\npairingCode=" + code + "\n");
    helpers.setEnvironment(QStringLiteral("DISPLAY"), display.display());
    helpers.start();
    ASSERT_TRUE(waitUntil([&] { return tablet.count(QStringLiteral("musicApp")) >= 1; }, 60s))
        << helpers.runningStacks();

    // A newly wanted key waits for the next 3 s tick, and its reading leaves with the one after.
    const qsizetype before = tablet.lines().size();
    QElapsedTimer clock;
    clock.start();
    tablet.send(R"({"v":1,"msg":{"want":{"_0":["processes","net","clipboard"]}}})");
    ASSERT_TRUE(waitUntil([&] { return anyLine(tablet, before, "extras", "\"processes\":[{"); }, 20s));
    RecordProperty("processesAfterMs", int(clock.elapsed()));
    EXPECT_TRUE(anyLine(tablet, before, "extras", "\"net\":{"));

    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.display());
    copy.setProcessEnvironment(environment);
    copy.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(copy.waitForStarted());
    copy.write("copied elsewhere");
    copy.closeWriteChannel();
    copy.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return anyLine(tablet, before, "clipboard", "copied elsewhere"); }, 15s));
}

} // namespace
} // namespace kest
