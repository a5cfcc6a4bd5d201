#include "app/helper_process.h"
#include "build_settings.h"
#include "support/loopback_avahi.h"
#include "support/psk_tablet.h"
#include "support/test_daemons.h"
#include "support/wait.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// The built helper, started with nothing but a pairing code an older helper left in its
// preferences, finds a tablet stand-in advertised on the loopback interface and serves it;
// its quick controls act on a real sound server.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

TEST(AvahiHelper, FindsTheTabletLinksPushesStatusAndSetsTheVolume)
{
    LoopbackAvahi avahi;
    ASSERT_TRUE(avahi.running()) << avahi.problem().toStdString();
    const QByteArray code = "QRST2345";
    PskTablet tablet(opensslKeyHex(code, QByteArray(build::pairingSalt)));
    ASSERT_TRUE(tablet.listening());
    Advertisement ad(QStringLiteral("kest-helper-%1").arg(::getpid()), QStringLiteral("_morvanel._tcp"), tablet.port());
    ASSERT_TRUE(ad.established());

    PulseDaemon sound;
    ASSERT_TRUE(sound.start());

    Helpers helpers(/*systemBus=*/true);
    helpers.writePreferences("[General]\npairingCode=" + code + "\n");
    helpers.setEnvironment(QStringLiteral("PULSE_SERVER"), sound.server());
    helpers.start();

    // The ready snapshot and the pushes after it end with the music-app state.
    ASSERT_TRUE(waitUntil([&] { return tablet.count(QStringLiteral("musicApp")) >= 1; }, 60s))
        << helpers.runningStacks();
    EXPECT_EQ(tablet.kinds().mid(0, 4), (QStringList{"appList", "usage", "runningApps", "status"}));
    const int statuses = tablet.count(QStringLiteral("status"));
    EXPECT_TRUE(waitUntil([&] { return tablet.count(QStringLiteral("status")) >= statuses + 2; }, 15s));

    tablet.send(R"({"v":1,"msg":{"ping":{}}})");
    EXPECT_TRUE(waitUntil([&] { return tablet.count(QStringLiteral("pong")) == 1; }, 10s));

    // A volume command is carried out, read back at once and pushed.
    const int controls = tablet.count(QStringLiteral("controls"));
    tablet.send(R"({"v":1,"msg":{"control":{"_0":{"volume":{"_0":0.3}}}}})");
    EXPECT_TRUE(waitUntil([&] { return tablet.count(QStringLiteral("controls")) > controls; }, 10s));
    EXPECT_TRUE(sound.pactl({QStringLiteral("get-sink-volume"), QStringLiteral("kst")}).contains(QStringLiteral(" 30%")))
        << sound.pactl({QStringLiteral("get-sink-volume"), QStringLiteral("kst")}).toStdString();
    EXPECT_EQ(tablet.handshakes().size(), 1);
}

// A display number no X server of this machine holds (no socket, no lock file).
QString displayNobodyServes()
{
    for (int number = 77;; ++number) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(number);
        if (!QFileInfo::exists(socket) && !QFileInfo::exists(lock))
            return QStringLiteral(":%1").arg(number);
    }
}

// A stale $DISPLAY (a service started with an old session's environment, an ssh login):
// no display plugin can start, and the helper runs offscreen and serves its tablet.
TEST(AvahiHelper, ServesTheTabletWhenItsDisplayCannotBeReached)
{
    LoopbackAvahi avahi;
    ASSERT_TRUE(avahi.running()) << avahi.problem().toStdString();
    const QByteArray code = "QRST2345";
    const QString display = displayNobodyServes();
    for (const char *sessionType : {"x11", "wayland"}) {
        SCOPED_TRACE(sessionType);
        PskTablet tablet(opensslKeyHex(code, QByteArray(build::pairingSalt)));
        ASSERT_TRUE(tablet.listening());
        Advertisement ad(QStringLiteral("kest-nodisplay-%1-%2").arg(::getpid()).arg(QLatin1String(sessionType)),
                         QStringLiteral("_morvanel._tcp"), tablet.port());
        ASSERT_TRUE(ad.established());

        Helpers helpers(/*systemBus=*/true);
        helpers.writePreferences("[General]\npairingCode=" + code + "\n");
        helpers.setEnvironment(QStringLiteral("DISPLAY"), display);
        helpers.setEnvironment(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(sessionType));
        QProcess &helper = helpers.start();
        ASSERT_TRUE(waitUntil(
            [&] { return tablet.count(QStringLiteral("status")) >= 1 || helper.state() == QProcess::NotRunning; }, 60s))
            << "a status for the tablet on " << display.toStdString();
        ASSERT_EQ(helper.state(), QProcess::Running)
            << "exit status " << helper.exitStatus() << ", code " << helper.exitCode();
        tablet.send(R"({"v":1,"msg":{"ping":{}}})");
        EXPECT_TRUE(waitUntil([&] { return tablet.count(QStringLiteral("pong")) == 1; }, 10s));
    }
}

} // namespace
} // namespace kest
