#include "server/link_rig.h"

#include "build_settings.h"
#include "platform/linux/avahi/avahi_service_discovery.h"
#include "server/weak_owner.h"
#include "support/loopback_avahi.h"
#include "support/wait.h"

#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

// The whole road on this machine: a tablet stand-in advertised through an Avahi daemon
// that speaks mDNS on the loopback interface only, found and resolved by the helper's
// Avahi discovery, at the helper's real waits.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

QString uniqueName(const char *what)
{
    return QStringLiteral("kest-%1-%2").arg(QString::fromLatin1(what)).arg(getpid());
}

class AvahiLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(avahi.running()) << avahi.problem().toStdString();
        ServerPlatform platform = fakes.platform();
        platform.discovery = std::make_shared<AvahiServiceDiscovery>();
        server = makeLinkServer(platform);
        // The 5 s pruning timer start-up makes.
        pruning = makeRepeatingTimer(5s, server.get());
        weakOwnerTimerCall(pruning, server.get(), &Server::pruneLinks);
    }

    LoopbackAvahi avahi;
    FakeServerPlatform fakes;
    std::unique_ptr<Server> server;
    QTimer *pruning = nullptr;
};

TEST_F(AvahiLinks, AdvertisedTabletIsServedKeptWhileItTalksDroppedWhenSilentAndLetGoWhenWithdrawn)
{
    server->setPairingKey(testKey("ABCDEFGH"));
    auto tablet = tabletFor("ABCDEFGH");
    ASSERT_TRUE(tablet->listening());
    auto ad = std::make_unique<Advertisement>(uniqueName("tablet"), QString::fromLatin1(tabletServiceType),
                                              tablet->port());
    ASSERT_TRUE(ad->established());
    server->startBrowsing();

    ASSERT_TRUE(waitUntil([&] { return readied(*tablet, 1); }, 15s));
    EXPECT_EQ(served(*tablet), readySnapshot);
    EXPECT_EQ(server->clients(), 1);

    tablet->send(R"({"v":1,"msg":{"ping":{}}})");
    ASSERT_TRUE(waitUntil([&] { return tablet->count(QStringLiteral("pong")) == 1; }, 5s));
    tablet->send(R"({"v":2,"msg":"x"})");
    ASSERT_TRUE(waitUntil([&] { return server->versionProblem().has_value(); }, 5s));
    tablet->send(R"({"v":1,"msg":{"ping":{}}})");
    ASSERT_TRUE(waitUntil([&] { return tablet->count(QStringLiteral("pong")) == 2; }, 5s));
    EXPECT_FALSE(server->versionProblem());

    // Silent from now on: dropped at the first pruning after 15 s, and connected again
    // at once, as it is still advertised.
    const qint64 lastWord = tablet->elapsed();
    ASSERT_TRUE(waitUntil([&] { return tablet->handshakes().size() == 2; }, 30s));
    const qint64 silence = tablet->handshakes().at(1) - lastWord;
    EXPECT_GT(silence, 15000);
    EXPECT_LT(silence, 21500);
    ASSERT_TRUE(waitUntil([&] { return readied(*tablet, 2); }, 10s));
    EXPECT_EQ(served(*tablet).mid(readySnapshot.size() + 2), readySnapshot) << "after the two pongs";

    const int endedBefore = tablet->ended();
    ad->withdraw();
    // The withdrawal passes the publisher, the daemon and its bus: on a loaded machine 10 s
    // were once not enough.
    ASSERT_TRUE(waitUntil([&] { return server->links().isEmpty(); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return tablet->ended() > endedBefore; }, 5s));
    EXPECT_EQ(server->clients(), 0);
    spin(3s);
    EXPECT_EQ(tablet->handshakes().size(), 2) << "no new link to a tablet that is gone";
    EXPECT_TRUE(server->links().isEmpty());
}

TEST_F(AvahiLinks, WrongKeySetsPairFailedAndIsTriedAgainTenSecondsLater)
{
    server->setPairingKey(testKey("ABCDEFGH"));
    auto tablet = tabletFor("ZZZZZZZZ");
    ASSERT_TRUE(tablet->listening());
    Advertisement ad(uniqueName("stranger"), QString::fromLatin1(tabletServiceType), tablet->port());
    ASSERT_TRUE(ad.established());
    server->startBrowsing();

    ASSERT_TRUE(waitUntil([&] { return !tablet->failedHandshakes().isEmpty(); }, 15s));
    ASSERT_TRUE(waitUntil([&] { return server->pairFailed(); }, 5s));
    ASSERT_TRUE(waitUntil([&] { return tablet->failedHandshakes().size() == 2; }, 15s));
    const qint64 gap = tablet->failedHandshakes().at(1) - tablet->failedHandshakes().at(0);
    EXPECT_GE(gap, 9900);
    EXPECT_LT(gap, 12000);
    EXPECT_TRUE(tablet->handshakes().isEmpty());
    EXPECT_EQ(server->clients(), 0);
}

TEST_F(AvahiLinks, FakeTabletScriptShowsWhatTheHelperSends)
{
    const QString code = QStringLiteral("KEST2345");
    server->setPairingKey(Pairing::deriveKey(code));
    QProcess script;
    script.start(QStringLiteral("bash"), {QStringLiteral(KEST_TOOLS_DIR "/fake-tablet.sh"), QStringLiteral("-k"),
                                          QStringLiteral("-n"), uniqueName("script"), QStringLiteral("-s"),
                                          QString::fromLatin1(build::pairingSalt), code.toLower()});
    server->startBrowsing();
    QByteArray shown;
    // The script derives the key (200,000 rounds) and starts its publisher and TLS server
    // before the helper can link: a loaded machine takes many seconds for that alone.
    const bool complete = waitUntil(
        [&] {
            shown += script.readAllStandardOutput();
            return shown.contains("musicApp\n");
        },
        60s);
    script.terminate();
    script.waitForFinished(10000);
    ASSERT_TRUE(complete) << shown.toStdString() << script.readAllStandardError().toStdString();
    const QStringList kinds = QString::fromUtf8(shown).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(served(kinds), readySnapshot);
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
}

} // namespace
} // namespace kest
