/*
 * Drives a NowPlayingSource against a real mpv process on the fixture's bus, to show that state
 * travels both ways. The source has one bus connection and a probe has another, which first waits
 * until the player reports a loaded track. Each record sent lands in a list that the test polls,
 * while playerctl works on the player from outside.
 */
#include "sources/media/mpris_spotify.h"
#include "sources/media/mpv_player_fixture.h"
#include "sources/media/now_playing_source.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;

// The source with mpv standing in for the streaming player: only its property changes,
// never the 10 s timer, make it read again.
class NowPlayingMpv : public MprisMpv {
protected:
    void startSource()
    {
        NowPlayingPlatform platform;
        platform.spotify = std::make_shared<MprisSpotify>(m_bus.connect(QStringLiteral("now-playing")), mpvBusName);
        platform.timings.refresh = 1h;
        source = std::make_unique<NowPlayingSource>(platform);
        source->active = [] { return true; };
        source->send = [this](const Message &m) {
            if (const auto *item = std::get_if<msg::NowPlaying>(&m))
                sent.append(item->value);
        };
    }

    std::unique_ptr<NowPlayingSource> source;
    QList<std::optional<NowPlaying>> sent;
};

TEST_F(NowPlayingMpv, FollowsAndDrivesARealPlayer)
{
    startSource();
    const MprisPlayer player(m_bus.connect(QStringLiteral("now-playing-probe")), mpvBusName, QStringLiteral("Spotify"));
    ASSERT_TRUE(loadedReading(player));

    source->setWanted({QStringLiteral("nowPlaying")});
    // An entry of the list is itself an optional, and a record without a player is also a message,
    // so the wait asks for one that holds a value.
    ASSERT_TRUE(test::waitUntil([&] { return !sent.isEmpty() && sent.last(); }, 10s));
    EXPECT_EQ(sent.last()->app, QStringLiteral("Spotify"));
    EXPECT_EQ(sent.last()->title, QStringLiteral("Test Tone"));
    EXPECT_TRUE(sent.last()->playing);
    EXPECT_EQ(QImage::fromData(sent.last()->artwork.value_or(QByteArray()), "JPEG").size(), QSize(400, 200));

    playerctl({QStringLiteral("pause")});
    ASSERT_TRUE(test::waitUntil([&] { return sent.last() && !sent.last()->playing; }, 5s))
        << "the property change reads the player again (the timer is an hour away)";

    source->media(QStringLiteral("playpause"));
    // playerctl shows that the player itself resumed; the next wait shows that the source noticed.
    ASSERT_TRUE(test::waitUntil([&] { return playerctl({QStringLiteral("status")}) == QLatin1String("Playing"); }, 5s));
    ASSERT_TRUE(test::waitUntil([&] { return sent.last() && sent.last()->playing; }, 5s));
}

} // namespace
} // namespace kest
