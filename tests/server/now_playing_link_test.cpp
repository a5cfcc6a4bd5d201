/*
 * Takes now-playing data from a fake player through the server to the tablet, and the tablet's
 * requests back. The tablet starts with an empty record, asks for the topic with a `want` line and
 * only then gets the player's reading. A media line then has to reach the player as a button
 * press, and a music request has to come back as an answer line.
 */
#include "server/link_rig.h"

#include "fakes/fake_spotify_player.h"
#include "protocol/model/envelope.h"
#include "support/wait.h"

#include <gtest/gtest.h>

// The now-playing source behind a real link to a tablet stand-in (openssl s_server).

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

// The records of every nowPlaying line the tablet received, in order.
QList<std::optional<NowPlaying>> nowPlayingReceived(const PskTablet &tablet)
{
    // Lines that do not decode or carry another message are skipped. A record without a value is
    // kept as nullopt, so the size counts messages and not songs.
    QList<std::optional<NowPlaying>> items;
    for (const QByteArray &line : tablet.lines())
        if (const auto decoded = Envelope::decode(line); decoded.message)
            if (const auto *item = std::get_if<msg::NowPlaying>(&*decoded.message))
                items.append(item->value);
    return items;
}

TEST(NowPlayingLink, TheTabletSeesThePlayerDrivesItAndGetsMusicAnswers)
{
    FakeServerPlatform fakes;
    // platform() returns a new value at each call, so the player has to be put into this copy
    // before the server is made from it.
    ServerPlatform platform = fakes.platform();
    auto spotify = std::make_shared<FakeSpotifyPlayer>();
    NowPlaying playing;
    playing.app = QStringLiteral("Spotify");
    playing.title = QStringLiteral("Tone");
    playing.playing = true;
    playing.position = 3;
    spotify->setReading(playing);
    platform.nowPlaying.spotify = spotify;
    auto server = makeLinkServer(platform);
    const auto tablet = linkOneTablet(*server, fakes);
    ASSERT_TRUE(tablet);
    EXPECT_EQ(nowPlayingReceived(*tablet), QList<std::optional<NowPlaying>>{std::nullopt}) << "nothing read before it is wanted";

    tablet->send(R"({"v":1,"msg":{"want":{"_0":["nowPlaying"]}}})");
    // Two records: the empty one from the snapshot and the first reading after `want`.
    ASSERT_TRUE(waitUntil([&] { return nowPlayingReceived(*tablet).size() == 2; }, 10s));
    // Stops the test before the lines below dereference an empty record.
    ASSERT_TRUE(nowPlayingReceived(*tablet).last());
    EXPECT_EQ(nowPlayingReceived(*tablet).last()->title, QStringLiteral("Tone"));
    EXPECT_TRUE(nowPlayingReceived(*tablet).last()->playing);

    tablet->send(R"({"v":1,"msg":{"media":{"_0":"next"}}})");
    ASSERT_TRUE(waitUntil([&] { return spotify->pressed() == QList<MediaButton>{MediaButton::next}; }, 10s));

    // Music cannot be scripted here: the playlists request answers an empty list.
    tablet->send(R"({"v":1,"msg":{"music":{"_0":{"playlists":{}}}}})");
    ASSERT_TRUE(waitUntil([&] { return tablet->count(QStringLiteral("musicPlaylists")) == 1; }, 10s));
    EXPECT_TRUE(tablet->lines().last().contains(R"("musicPlaylists":{"_0":[]})")) << tablet->lines().last().toStdString();
}

} // namespace
} // namespace kest
