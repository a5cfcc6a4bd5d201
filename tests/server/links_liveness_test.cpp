/*
 * Ages links on a clock the tests set by hand and checks when the server gives one up, what counts
 * as a sign of life, and which notice a line of another protocol version raises. The server reads
 * its time from `now`, so a test assigns a number and then calls pruneLinks() itself. Sockets and
 * handshakes still take real time, so the steps that depend on the tablet wait in the event loop.
 */
#include "server/link_rig.h"

#include "support/wait.h"

#include <QPointer>

#include <gtest/gtest.h>

// Silence and foreign versions, on a clock the test moves.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

// Expected when the tablet's version is higher than the helper's, as with v 2 against 1; the other
// notice is for a lower one, as with v -1.
const QString helperOutdated =
    QStringLiteral("Kestovar Helper가 오래된 버전이에요. 지원 페이지에서 새 버전을 받아 주세요.");
const QString tabletOutdated =
    QStringLiteral("아이패드의 Kestovar 앱이 오래된 버전이에요. App Store에서 업데이트해 주세요.");

class LinkLiveness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerPlatform platform = fakes.platform();
        // The lambda reads the member at each call, so assigning `now` moves the server's time at
        // once.
        platform.clock = [this] { return Date{now}; };
        server = makeLinkServer(platform);
        server->setPairingKey(testKey("ABCDEFGH"));
        tablet = tabletFor("ABCDEFGH");
        ASSERT_TRUE(tablet->listening());
        fakes.discovery->advertise(endpoint, addressOf(*tablet));
    }

    void connectAndWaitReady()
    {
        server->startBrowsing();
        ASSERT_TRUE(waitUntil([&] { return readied(*tablet, 1); }, 10s));
        link = server->links().value(endpoint);
    }

    double heard() const { return server->heard().value(endpoint).seconds; }

    // Links dropped by a call from the test body are deleted once the event loop gets to
    // it; the helper's timers run inside the loop, where that happens by itself.
    static void deleteDropped() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    double now = 1000;
    FakeServerPlatform fakes;
    std::unique_ptr<Server> server;
    std::unique_ptr<PskTablet> tablet;
    const Endpoint endpoint = tabletEndpoint(QStringLiteral("tablet"));
    // Turns null when the Wire is deleted, which tells a freed link from one only taken out of
    // links().
    QPointer<Wire> link;
};

TEST_F(LinkLiveness, SilentTabletIsDroppedAfterFifteenSecondsAndReconnectedWhileAdvertised)
{
    connectAndWaitReady();
    EXPECT_EQ(heard(), 1000) << "counted from the link's creation";

    now = 1015;
    server->pruneLinks();
    spin(100ms);
    EXPECT_EQ(server->links().value(endpoint), link.data()) << "15 s is not more than 15 s";

    // 1015.5 - 1000 = 15.5 s of silence, just over the limit.
    now = 1015.5;
    server->pruneLinks();
    EXPECT_NE(server->links().value(endpoint), link.data());
    ASSERT_TRUE(waitUntil([&] { return tablet->handshakes().size() == 2; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return readied(*tablet, 2); }, 10s));
    // The tablet's record runs on across connections, so the first snapshot is skipped and the
    // rest must be exactly one more.
    EXPECT_EQ(served(*tablet).mid(readySnapshot.size()), readySnapshot);
    EXPECT_EQ(heard(), 1015.5);
    EXPECT_EQ(server->clients(), 1);
    deleteDropped();
    EXPECT_TRUE(link.isNull());
}

TEST_F(LinkLiveness, TabletThatPingsEveryTenSecondsKeepsOneLinkForAMinute)
{
    // Set before connecting, so that the link's silence is counted from 0 and `t` can be used as
    // the time directly.
    now = 0;
    connectAndWaitReady();
    for (int t = 5; t <= 60; t += 5) {
        now = t;
        if (t % 10 == 0) {
            const int pongs = tablet->count(QStringLiteral("pong"));
            tablet->send(R"({"v":1,"msg":{"ping":{}}})");
            // The pong shows that the server has read the ping; without this wait the check of
            // heard() could run before the line arrived.
            ASSERT_TRUE(waitUntil([&] { return tablet->count(QStringLiteral("pong")) > pongs; }, 5s));
            EXPECT_EQ(heard(), t);
        }
        server->pruneLinks();
    }
    spin(100ms);
    EXPECT_EQ(server->links().value(endpoint), link.data());
    EXPECT_FALSE(link.isNull());
    EXPECT_EQ(tablet->handshakes().size(), 1);
    // Pings went out at 10, 20, 30, 40, 50 and 60. The longest silence seen by a prune is 5 s,
    // though the link is 60 s old at the end.
    EXPECT_EQ(tablet->count(QStringLiteral("pong")), 6);
}

TEST_F(LinkLiveness, PruningWithoutABrowserDropsAndRecountsButConnectsNothing)
{
    server->connect(endpoint); // no discovery running
    ASSERT_TRUE(waitUntil([&] { return server->clients() == 1; }, 10s));
    now += 16;
    server->pruneLinks();
    EXPECT_TRUE(server->links().isEmpty());
    EXPECT_EQ(server->clients(), 0);
    // Leaves time for an unwanted reconnect to show up as a second handshake.
    spin(300ms);
    EXPECT_EQ(tablet->handshakes().size(), 1);
}

TEST_F(LinkLiveness, ForeignVersionSetsTheNoticeOnceAndTheNextServedMessageClearsIt)
{
    connectAndWaitReady();
    // Moved on from 1000 so that heard() tells which lines counted: it stays at 1000 after the
    // foreign one and becomes 1005 after the hello.
    now = 1005;
    tablet->send(R"({"v":2,"msg":"anything"})");
    ASSERT_TRUE(waitUntil([&] { return server->versionProblem().has_value(); }, 5s));
    EXPECT_EQ(*server->versionProblem(), helperOutdated);
    EXPECT_EQ(heard(), 1000) << "a foreign line is no sign of life";
    tablet->send(R"({"v":0})");
    spin(200ms);
    EXPECT_EQ(*server->versionProblem(), helperOutdated) << "a notice shown is not replaced";

    tablet->send(R"({"v":1,"msg":{"hello":{"device":"tablet"}}})");
    ASSERT_TRUE(waitUntil([&] { return !server->versionProblem().has_value(); }, 5s));
    EXPECT_EQ(heard(), 1005);

    tablet->send(R"({"v":-1,"msg":{"ping":{}}})");
    ASSERT_TRUE(waitUntil([&] { return server->versionProblem().has_value(); }, 5s));
    EXPECT_EQ(*server->versionProblem(), tabletOutdated);
    EXPECT_EQ(server->links().value(endpoint), link.data()) << "the link stays open";
}

TEST_F(LinkLiveness, TabletSendingOnlyForeignLinesIsDroppedForSilence)
{
    connectAndWaitReady();
    now = 1010;
    tablet->send(R"({"v":2,"msg":{"ping":{}}})");
    ASSERT_TRUE(waitUntil([&] { return server->versionProblem().has_value(); }, 5s));
    // Only 6 s after the foreign line but 16 s after the link's creation, so the drop shows that
    // the line did not restart the count.
    now = 1016;
    server->pruneLinks();
    ASSERT_TRUE(waitUntil([&] { return tablet->handshakes().size() == 2; }, 10s));
    deleteDropped();
    EXPECT_TRUE(link.isNull());
}

} // namespace
} // namespace kest
