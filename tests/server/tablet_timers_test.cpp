#include "server/link_rig.h"

#include "fakes/fake_spotify_player.h"
#include "protocol/model/envelope.h"
#include "support/picture_server.h"
#include "support/wait.h"

#include <QTimer>

#include <gtest/gtest.h>

// The sources' timers that serve only a tablet, around a real link (openssl s_server) that
// leaves and comes back.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

const QStringList everyKey{"net",    "backup",    "recent",     "clipboard", "processes",
                           "renders", "downloads", "nowPlaying", "music"};

QByteArray wantLine(const QStringList &keys)
{
    return R"({"v":1,"msg":{"want":{"_0":[")" + keys.join(QStringLiteral("\",\"")).toUtf8() + R"("]}}})";
}

QSet<QString> keySet(const QStringList &keys)
{
    return QSet<QString>(keys.cbegin(), keys.cend());
}

// The messages of one case the tablet received, in order.
template<class Case>
QList<Case> received(const PskTablet &tablet)
{
    QList<Case> found;
    for (const QByteArray &line : tablet.lines())
        if (const auto decoded = Envelope::decode(line); decoded.message)
            if (const auto *message = std::get_if<Case>(&*decoded.message))
                found.append(*message);
    return found;
}

// Whether each timer of the list is running, in order.
QList<bool> running(const QList<QTimer *> &timers)
{
    QList<bool> active;
    for (const QTimer *timer : timers)
        active.append(timer->isActive());
    return active;
}

QList<QTimer *> nowPlayingTimers(Server &server)
{
    return server.nowPlaying().findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
}

NowPlaying spotifyPlaying(const QString &title)
{
    NowPlaying item;
    item.app = QStringLiteral("Spotify");
    item.title = title;
    item.playing = true;
    item.position = 3;
    return item;
}

// One tablet linked over the fake discovery, a streaming player and a public-address echo
// on loopback; the now-playing timers are long, so any reading after a link comes back is
// one made at once.
class TabletTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(echo.start(PictureServer::Scheme::http));
        echo.serve(QStringLiteral("/ip"), "203.0.113.7");
        fakes.extras.setToolOutput(QStringLiteral("ping"), QStringLiteral("time=3.25 ms"));
        ServerPlatform platform = fakes.platform();
        platform.extras.publicAddressURL = echo.address(QStringLiteral("/ip"));
        spotify->setReading(spotifyPlaying(QStringLiteral("Tone")));
        platform.nowPlaying.spotify = spotify;
        platform.nowPlaying.timings.refresh = 1h;
        platform.nowPlaying.timings.watch = 1h;
        server = makeLinkServer(platform);
        tablet = linkOneTablet(*server, fakes);
        ASSERT_TRUE(tablet);
        tablet->send(wantLine(everyKey));
        ASSERT_TRUE(waitUntil([&] { return server->wanted() == keySet(everyKey); }, 10s));
    }

    void leave()
    {
        fakes.discovery->withdraw(endpoint);
        ASSERT_TRUE(waitUntil([&] { return server->clients() == 0 && server->links().isEmpty(); }, 10s));
    }

    void comeBack()
    {
        fakes.discovery->advertise(endpoint, addressOf(*tablet));
        ASSERT_TRUE(waitUntil([&] { return readied(*tablet, 2); }, 10s));
    }

    FakeServerPlatform fakes;
    PictureServer echo;
    std::shared_ptr<FakeSpotifyPlayer> spotify = std::make_shared<FakeSpotifyPlayer>();
    std::unique_ptr<Server> server;
    std::unique_ptr<PskTablet> tablet;
    const Endpoint endpoint = tabletEndpoint(QStringLiteral("tablet"));
};

// Without a tablet the ticks would do nothing but wake the helper: every extras timer but
// the application time's stops (3 s, 10 s ping, 600 s address, 1 s clipboard, 60 s backup),
// and so do the now-playing refresh and watch. The wanted set stays for the next tablet.
TEST_F(TabletTimers, StopWhenTheLastLinkDropsWhileTheWantedSetStays)
{
    const QList<QTimer *> extras = server->extrasSource().timers();
    ASSERT_EQ(extras.size(), 6);
    EXPECT_EQ(running(extras), (QList<bool>{true, true, true, true, true, true}));
    EXPECT_EQ(running(nowPlayingTimers(*server)), (QList<bool>{true, true}));

    leave();
    EXPECT_EQ(running(extras), (QList<bool>{true, false, false, false, false, false})) << "only the application time";
    EXPECT_EQ(running(nowPlayingTimers(*server)), (QList<bool>{false, false}));
    EXPECT_EQ(server->wanted(), keySet(everyKey));
    EXPECT_EQ(server->extrasSource().wanted, keySet(everyKey));
    EXPECT_EQ(server->nowPlaying().wanted(), keySet(everyKey));

    comeBack();
    EXPECT_EQ(running(extras), (QList<bool>{true, true, true, true, true, true}));
    EXPECT_EQ(running(nowPlayingTimers(*server)), (QList<bool>{true, true}));
}

// What changed while no tablet was linked reaches the tablet that comes back at once, not
// after each reading's period: the public address (600 s), the backup state (60 s), the ping
// (10 s) and what is playing (here an hour).
TEST_F(TabletTimers, ARelinkedTabletGetsFreshReadingsAtOnce)
{
    const auto extrasHave = [&](auto holds) {
        const QList<msg::Extras> sent = received<msg::Extras>(*tablet);
        return !sent.isEmpty() && holds(sent.last().value);
    };
    const auto playing = [&](const QString &title) {
        const QList<msg::NowPlaying> sent = received<msg::NowPlaying>(*tablet);
        return !sent.isEmpty() && sent.last().value && sent.last().value->title == title;
    };
    ASSERT_TRUE(waitUntil([&] { return extrasHave([](const Extras &e) { return e.net && e.net->ip == "203.0.113.7" && e.net->pingMs == 3.25 && e.backup; }); }, 20s));
    ASSERT_TRUE(waitUntil([&] { return playing(QStringLiteral("Tone")); }, 10s));
    const int addressAsked = int(echo.requestedPaths().size());

    leave();
    echo.serve(QStringLiteral("/ip"), "198.51.100.9");
    fakes.extras.setToolOutput(QStringLiteral("ping"), QStringLiteral("time=7.5 ms"));
    fakes.extras.backup->statusOutput = "<plist><dict><key>Running</key><integer>1</integer></dict></plist>";
    spotify->setReading(spotifyPlaying(QStringLiteral("Other")));
    comeBack();

    EXPECT_TRUE(waitUntil([&] { return playing(QStringLiteral("Other")); }, 20s)) << "the players read at once";
    EXPECT_TRUE(waitUntil([&] { return extrasHave([](const Extras &e) { return e.net->pingMs == 7.5; }); }, 20s))
        << "a ping at once";
    EXPECT_TRUE(waitUntil([&] { return extrasHave([](const Extras &e) { return e.backup && e.backup->running; }); }, 20s))
        << "the backup state read at once";
    EXPECT_TRUE(waitUntil([&] { return extrasHave([](const Extras &e) { return e.net->ip == "198.51.100.9"; }); }, 20s))
        << "the public address asked at once";
    EXPECT_EQ(echo.requestedPaths().size(), addressAsked + 1);
}

} // namespace
} // namespace kest
