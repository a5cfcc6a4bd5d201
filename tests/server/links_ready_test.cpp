/*
 * Follows a link from discovery to ready and compares what the tablet received, entry by entry,
 * with the expected snapshot and pushes. Each test advertises a tablet on the in-memory discovery,
 * starts browsing and waits until readied() reports the round it needs. The snapshot is sent from
 * the main thread, so nothing arrives unless the test keeps turning the event loop. The cases
 * differ in what disturbs this path: a push at the wrong moment, a second tablet, or a connection
 * closed by the tablet.
 */
#include "server/link_rig.h"

#include "sources/controls/controls.h"
#include "support/wait.h"

#include <QPointer>

#include <gtest/gtest.h>

// Links to tablet stand-ins (openssl s_server) found through in-memory discovery.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

TEST(TabletLinks, ReadyLinkGetsTheSnapshotInOrderThenThePushesAndPingIsAnswered)
{
    FakeServerPlatform fakes;
    auto server = makeLinkServer(fakes.platform());
    // Both ends derive their key from the same code; with different keys the handshake would fail
    // and no link would become ready.
    server->setPairingKey(testKey("ABCDEFGH"));
    auto tablet = tabletFor("ABCDEFGH");
    ASSERT_TRUE(tablet->listening());
    const Endpoint endpoint = tabletEndpoint(QStringLiteral("tablet"));
    fakes.discovery->advertise(endpoint, addressOf(*tablet));

    server->startBrowsing();
    ASSERT_TRUE(waitUntil([&] { return readied(*tablet, 1); }, 10s));
    EXPECT_EQ(served(*tablet), readySnapshot);
    EXPECT_EQ(server->clients(), 1);
    EXPECT_FALSE(server->pairFailed());
    ASSERT_EQ(server->links().size(), 1);
    EXPECT_TRUE(server->links().value(endpoint)->wasReady);
    EXPECT_EQ(server->controls(), readControlState(fakes.controls->backends)) << "read afresh and stored before it is sent";
    // The version comes first in every envelope, followed by the message; the check is on the raw
    // bytes, not on decoded values.
    for (const QByteArray &line : tablet->lines())
        EXPECT_TRUE(line.startsWith(R"({"v":1,"msg":)")) << line.toStdString();

    tablet->send(R"({"v":1,"msg":{"ping":{}}})");
    ASSERT_TRUE(waitUntil([&] { return tablet->count(QStringLiteral("pong")) == 1; }, 5s));
    EXPECT_EQ(tablet->handshakes().size(), 1);
}

// The connection's thread marks the link ready before the main thread has sent it the
// snapshot; a push in between must wait for the snapshot, which comes first.
TEST(TabletLinks, APushWhileTheReadyLinkAwaitsItsSnapshotDoesNotGoBeforeIt)
{
    // The moment is caught by turning the event loop until the connection is ready: when
    // the main thread happened to be turning it already, it has handled the ready state by
    // then, and the link is made again.
    bool caught = false;
    // Server, tablet and fakes are made anew in each attempt, so lines served in a missed attempt
    // cannot mix with those of the next.
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        FakeServerPlatform fakes;
        auto server = makeLinkServer(fakes.platform());
        server->setPairingKey(testKey("ABCDEFGH"));
        auto tablet = tabletFor("ABCDEFGH");
        ASSERT_TRUE(tablet->listening());
        fakes.discovery->advertise(tabletEndpoint(QStringLiteral("tablet")), addressOf(*tablet));
        server->startBrowsing();

        ASSERT_TRUE(waitUntil([&] {
            const auto links = server->links();
            return links.size() == 1 && links.begin().value() && links.begin().value()->isReadyNow();
        }, 10s));
        // wasReady is set by the main thread once it has handled the ready state. If it is already
        // true here, the gap between the two threads has closed and a push would prove nothing.
        if (server->links().begin().value()->wasReady)
            continue;
        caught = true;
        // Sent while isReadyNow() is true and wasReady still false, the one state in which the
        // push could overtake the snapshot.
        server->broadcast(msg::Status{server->sampler().sample()});

        ASSERT_TRUE(waitUntil([&] { return readied(*tablet, 1); }, 10s));
        EXPECT_EQ(served(*tablet), readySnapshot);
    }
    EXPECT_TRUE(caught) << "the ready state was handled before the test could push, 20 times";
}

TEST(TabletLinks, SecondTabletAloneGetsTheSnapshotAndBothGetThePushes)
{
    FakeServerPlatform fakes;
    auto server = makeLinkServer(fakes.platform());
    server->setPairingKey(testKey("ABCDEFGH"));
    server->setWallpaper(QByteArray("jpeg"));
    auto first = tabletFor("ABCDEFGH");
    auto second = tabletFor("ABCDEFGH");
    ASSERT_TRUE(first->listening() && second->listening());
    server->startBrowsing();

    QStringList withWallpaper = readySnapshot;
    // The wallpaper set above adds one entry, directly after bookmarkSource. Were that name not in
    // the list, indexOf would give -1 and the entry would land at the front.
    withWallpaper.insert(withWallpaper.indexOf(QStringLiteral("bookmarkSource")) + 1, QStringLiteral("wallpaper"));
    fakes.discovery->advertise(tabletEndpoint(QStringLiteral("first")), addressOf(*first));
    ASSERT_TRUE(waitUntil([&] { return readied(*first, 1); }, 10s));
    EXPECT_EQ(served(*first), withWallpaper);

    fakes.discovery->advertise(tabletEndpoint(QStringLiteral("second")), addressOf(*second));
    // The second link's arrival also sends pushes to the first tablet, which readied() counts as
    // that tablet's second round.
    ASSERT_TRUE(waitUntil([&] { return readied(*second, 1) && readied(*first, 2); }, 10s));
    EXPECT_EQ(served(*second), withWallpaper);
    // What follows the first tablet's own snapshot must be the pushes alone, not another full
    // snapshot.
    EXPECT_EQ(served(*first).mid(withWallpaper.size()), readyPushes);
    EXPECT_EQ(server->clients(), 2);
}

TEST(TabletLinks, ReadyLinkThatTheTabletClosesIsReplacedSoonWithTheWholeSnapshot)
{
    FakeServerPlatform fakes;
    LinkTimings timings;
    // Sets the pause before a link that had been ready is made again; kept short so that the test
    // does not wait long.
    timings.retryAfterReady = 300ms;
    auto server = makeLinkServer(fakes.platform(), timings);
    server->setPairingKey(testKey("ABCDEFGH"));
    auto tablet = tabletFor("ABCDEFGH");
    ASSERT_TRUE(tablet->listening());
    fakes.discovery->advertise(tabletEndpoint(QStringLiteral("tablet")), addressOf(*tablet));
    server->startBrowsing();
    ASSERT_TRUE(waitUntil([&] { return readied(*tablet, 1); }, 10s));
    const QPointer<Wire> firstLink = server->links().value(tabletEndpoint(QStringLiteral("tablet")));

    tablet->send("q"); // s_server: end this connection, keep accepting
    ASSERT_TRUE(waitUntil([&] { return tablet->handshakes().size() == 2; }, 10s));
    // Spans the first link's life as well as the pause after it, so only the lower bound of 300
    // can be checked.
    const qint64 gap = tablet->handshakes().at(1) - tablet->handshakes().at(0);
    EXPECT_GE(gap, 300);
    EXPECT_FALSE(server->pairFailed()) << "a link that had been ready is no pairing failure";
    ASSERT_TRUE(waitUntil([&] { return readied(*tablet, 2); }, 10s));
    EXPECT_EQ(served(*tablet).mid(readySnapshot.size()), readySnapshot);
    // The drop happened inside the event loop, so the old Wire has been deleted there without
    // further help from the test.
    EXPECT_TRUE(firstLink.isNull()) << "a link is never reused";
    EXPECT_EQ(server->clients(), 1);
}

} // namespace
} // namespace kest
