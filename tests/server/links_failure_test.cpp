#include "server/link_rig.h"

#include "fakes/fake_connection.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

TEST(TabletLinks, WrongKeyMarksThePairingFailedAndRetriesAfterTheLongerWaitUntilTheKeyFits)
{
    FakeServerPlatform fakes;
    LinkTimings timings;
    timings.retryAfterReady = 100ms;
    timings.retryNeverReady = 700ms;
    auto server = makeLinkServer(fakes.platform(), timings);
    server->setPairingKey(testKey("ABCDEFGH"));
    auto other = tabletFor("ZZZZZZZZ");
    ASSERT_TRUE(other->listening());
    const Endpoint endpoint = tabletEndpoint(QStringLiteral("tablet"));
    fakes.discovery->advertise(endpoint, addressOf(*other));
    server->startBrowsing();

    ASSERT_TRUE(waitUntil([&] { return other->failedHandshakes().size() >= 3; }, 10s));
    EXPECT_TRUE(server->pairFailed());
    EXPECT_EQ(server->clients(), 0);
    EXPECT_TRUE(other->handshakes().isEmpty());
    const auto &failed = other->failedHandshakes();
    for (qsizetype i = 1; i < failed.size(); ++i)
        EXPECT_GE(failed.at(i) - failed.at(i - 1), 650) << "the longer wait, not the short one";

    // The tablet comes back with the right key at another address: the next attempt
    // reaches it and clears the flag.
    auto right = tabletFor("ABCDEFGH");
    ASSERT_TRUE(right->listening());
    fakes.discovery->advertise(endpoint, addressOf(*right));
    ASSERT_TRUE(waitUntil([&] { return readied(*right, 1); }, 10s));
    EXPECT_FALSE(server->pairFailed());
    EXPECT_EQ(server->clients(), 1);
}

// A local port where nothing listens: every attempt there is refused before the link is ready.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Three browse changes: a tablet that never resolves comes, goes and comes again.
void threeBrowseChanges(FakeServiceDiscovery &discovery)
{
    const Endpoint bystander = tabletEndpoint(QStringLiteral("bystander"));
    for (bool advertised : {true, false, true}) {
        if (advertised)
            discovery.advertise(bystander, std::nullopt);
        else
            discovery.withdraw(bystander);
        QCoreApplication::processEvents(); // the browser reports the change
    }
    spin(100ms); // an attempt started meanwhile would have resolved its endpoint by now
}

// A tablet whose link fails before it is ready is tried once per retry wait: browse changes
// in between start no attempt (each would start a further cycle of its own), while the
// endpoint vanishing and coming back, or a new code, connect at once.
TEST(TabletLinks, ANeverReadyEndpointIsTriedOncePerRetryWaitWhateverTheBrowseChanges)
{
    const Endpoint endpoint = tabletEndpoint(QStringLiteral("tablet"));
    const ServiceAddress refusing{QHostAddress(QHostAddress::LocalHost), closedPort()};
    {
        FakeServerPlatform fakes;
        LinkTimings timings;
        timings.retryNeverReady = 1h; // never due during the test
        auto server = makeLinkServer(fakes.platform(), timings);
        server->setPairingKey(testKey("ABCDEFGH"));
        const auto attempts = [&] { return fakes.discovery->resolutions().count(endpoint); };
        const auto failedAfter = [&](qsizetype n) {
            return waitUntil([&] { return attempts() == n && !server->links().contains(endpoint); }, 10s);
        };
        fakes.discovery->advertise(endpoint, refusing);
        server->startBrowsing();
        ASSERT_TRUE(failedAfter(1));
        EXPECT_TRUE(server->pairFailed());

        threeBrowseChanges(*fakes.discovery);
        EXPECT_EQ(attempts(), 1) << "browse changes wait for the retry";

        fakes.discovery->withdraw(endpoint);
        QCoreApplication::processEvents();
        fakes.discovery->advertise(endpoint, refusing);
        ASSERT_TRUE(failedAfter(2)) << "back after vanishing: at once";

        server->setPairingCode(QStringLiteral("BCDEFGHJ"));
        ASSERT_TRUE(failedAfter(3)) << "a new code: at once";
        threeBrowseChanges(*fakes.discovery);
        EXPECT_EQ(attempts(), 3);
    }
    {
        // With a short wait the retry itself connects, and browse changes all along never
        // add attempts: a loaded machine can only make fewer.
        FakeServerPlatform fakes;
        LinkTimings timings;
        timings.retryNeverReady = 400ms;
        auto server = makeLinkServer(fakes.platform(), timings);
        server->setPairingKey(testKey("ABCDEFGH"));
        const auto attempts = [&] { return fakes.discovery->resolutions().count(endpoint); };
        fakes.discovery->advertise(endpoint, refusing);
        QElapsedTimer elapsed;
        elapsed.start();
        server->startBrowsing();
        while (attempts() < 4) {
            threeBrowseChanges(*fakes.discovery);
            ASSERT_LT(elapsed.elapsed(), 30'000) << "the retry comes by itself";
        }
        EXPECT_LE(attempts() - 1, elapsed.elapsed() / 400) << attempts() << " attempts in " << elapsed.elapsed() << " ms";
    }
}

TEST(TabletLinks, WithdrawnTabletLosesItsLinkAndGetsNoNewOne)
{
    FakeServerPlatform fakes;
    LinkTimings timings;
    timings.retryAfterReady = 100ms;
    timings.retryNeverReady = 100ms;
    auto server = makeLinkServer(fakes.platform(), timings);
    server->setPairingKey(testKey("ABCDEFGH"));
    auto tablet = tabletFor("ABCDEFGH");
    ASSERT_TRUE(tablet->listening());
    const Endpoint endpoint = tabletEndpoint(QStringLiteral("tablet"));
    fakes.discovery->advertise(endpoint, addressOf(*tablet));
    server->startBrowsing();
    ASSERT_TRUE(waitUntil([&] { return server->clients() == 1; }, 10s));

    fakes.discovery->withdraw(endpoint);
    ASSERT_TRUE(waitUntil([&] { return server->links().isEmpty(); }, 5s));
    EXPECT_EQ(server->clients(), 0);
    ASSERT_TRUE(waitUntil([&] { return tablet->ended() == 1; }, 5s)) << "the connection is closed";
    spin(500ms);
    EXPECT_EQ(tablet->handshakes().size(), 1);
    EXPECT_TRUE(tablet->failedHandshakes().isEmpty());
    EXPECT_TRUE(server->links().isEmpty());
}

TEST(TabletLinks, DiscoveryFailureRestartsBrowsingAfterAShortWaitAndKeepsTheLinks)
{
    FakeServerPlatform fakes;
    LinkTimings timings;
    timings.browseAgain = 200ms;
    auto server = makeLinkServer(fakes.platform(), timings);
    server->setPairingKey(testKey("ABCDEFGH"));
    auto tablet = tabletFor("ABCDEFGH");
    ASSERT_TRUE(tablet->listening());
    fakes.discovery->advertise(tabletEndpoint(QStringLiteral("tablet")), addressOf(*tablet));
    server->startBrowsing();
    ASSERT_TRUE(waitUntil([&] { return server->clients() == 1; }, 10s));
    QSignalSpy browserChanges(server.get(), &Server::browserChanged);

    fakes.discovery->failBrowsers();
    ASSERT_TRUE(waitUntil([&] { return server->browser() == nullptr; }, 5s));
    EXPECT_EQ(server->links().size(), 1);
    EXPECT_EQ(fakes.discovery->browsesStarted(), 1);
    ASSERT_TRUE(waitUntil([&] { return server->browser() != nullptr; }, 5s));
    EXPECT_EQ(fakes.discovery->browsesStarted(), 2);
    EXPECT_EQ(fakes.discovery->liveBrowsers(), 1);
    EXPECT_EQ(browserChanges.size(), 2);
    spin(300ms);
    EXPECT_EQ(tablet->handshakes().size(), 1) << "the link stayed";
}

// A Wire that is not, or no longer, its endpoint's current link.
struct StrayLink {
    std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>();
    QPointer<Wire> wire;
    explicit StrayLink(Server &server) : wire(new Wire(connection, &server)) { wire->start(); }
};

TEST(TabletLinks, CallbacksOfALinkThatIsNotCurrentChangeNothing)
{
    FakeServerPlatform fakes;
    double now = 5000;
    ServerPlatform platform = fakes.platform();
    platform.clock = [&] { return Date{now}; };
    auto server = makeLinkServer(platform);
    server->setPairingKey(testKey("ABCDEFGH"));
    // A peer that takes the connection and never answers the handshake: the current
    // link stays connecting.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    const Endpoint endpoint = tabletEndpoint(QStringLiteral("tablet"));
    fakes.discovery->advertise(endpoint, ServiceAddress{QHostAddress(QHostAddress::LocalHost), mute.serverPort()});
    server->connect(endpoint);
    ASSERT_EQ(server->links().size(), 1);
    Wire *current = server->links().value(endpoint);
    const Date heardAtStart = server->heard().value(endpoint);
    EXPECT_EQ(heardAtStart.seconds, now);

    StrayLink stray(*server);
    stray.connection->report(ConnectionState::ready);
    spin(50ms);
    now += 3;
    server->linkStateChanged(endpoint, stray.wire, ConnectionState::failed);
    server->linkStateChanged(endpoint, stray.wire, ConnectionState::ready);
    server->versionMismatch(endpoint, stray.wire, 2);
    server->handle(endpoint, stray.wire, msg::Ping{});
    server->handle(tabletEndpoint(QStringLiteral("elsewhere")), current, msg::Ping{});

    EXPECT_EQ(server->links().value(endpoint), current);
    EXPECT_FALSE(server->pairFailed());
    EXPECT_EQ(server->clients(), 0) << "not even a recount";
    EXPECT_FALSE(server->versionProblem());
    EXPECT_EQ(server->heard().value(endpoint).seconds, heardAtStart.seconds);
    EXPECT_TRUE(stray.connection->written().isEmpty()) << "no snapshot, no pong";
    EXPECT_FALSE(stray.wire->wasReady);
}

} // namespace
} // namespace kest
