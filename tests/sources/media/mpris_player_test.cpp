/*
 * Compares readings of a live mpv process on a private bus with what playerctl reports for the
 * same player. The first test follows one player from loading through pause to exit, and its steps
 * must keep that order because the stop command ends the process. The second asks for a bus name
 * that has no owner there and expects neither presence nor a reading.
 */
#include "sources/media/mpris_player.h"
#include "sources/media/player_artwork.h"
#include "sources/media/mpv_player_fixture.h"
#include "support/wait.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;

TEST_F(MprisMpv, ReadsAPlayingPlayerLikePlayerctl)
{
    const MprisPlayer player(m_bus.connect(QStringLiteral("mpris-reader")), mpvBusName, QStringLiteral("Spotify"));
    ASSERT_TRUE(test::waitUntil([&] { return player.present(); }, 30s));
    const std::optional<MprisReading> loaded = loadedReading(player);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->state.app, QStringLiteral("Spotify"));
    EXPECT_EQ(loaded->state.title, QStringLiteral("Test Tone"));
    EXPECT_EQ(loaded->state.artist, QString());
    EXPECT_TRUE(loaded->state.playing);
    EXPECT_NEAR(*loaded->state.duration, 600.0, 0.5);
    // playerctl prints the length in microseconds, so 600000000 becomes 600.0.
    EXPECT_NEAR(*loaded->state.duration, playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).toDouble() / 1e6,
                1e-6);

    // playerctl before and after bracket our reading.
    const double before = playerctl({QStringLiteral("position")}).toDouble();
    const std::optional<MprisReading> reading = player.read();
    const double after = playerctl({QStringLiteral("position")}).toDouble();
    ASSERT_TRUE(reading && reading->state.position);
    EXPECT_GT(before, 0.0);
    EXPECT_GE(*reading->state.position, before - 1.0);
    EXPECT_LE(*reading->state.position, after + 1.0);

    EXPECT_EQ(reading->artUrl, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("cover.jpg"))));
    const std::optional<QByteArray> artwork = artworkFromAddress(reading->artUrl, ArtworkDownloader(), playerArtworkEdge);
    ASSERT_TRUE(artwork);
    // The 2000 by 1000 cover shrinks to a longest edge of 400 with its ratio kept.
    EXPECT_EQ(QImage::fromData(*artwork, "JPEG").size(), QSize(400, 200));

    playerctl({QStringLiteral("pause")});
    ASSERT_TRUE(test::waitUntil([&] {
        const std::optional<MprisReading> paused = player.read();
        return paused && !paused->state.playing;
    }));

    playerctl({QStringLiteral("stop")});
    // mpv runs with --idle=no and quits on stop, so either state may be seen here.
    ASSERT_TRUE(test::waitUntil([&] { return !player.read(); }, 10s)) << "stopped, or gone";
    ASSERT_TRUE(m_mpv.waitForFinished(10000));
    EXPECT_FALSE(player.present());
}

TEST_F(MprisMpv, AnotherNameIsAbsent)
{
    const MprisPlayer player(m_bus.connect(QStringLiteral("mpris-absent")), QString::fromLatin1(MprisPlayer::spotifyBusName),
                             QStringLiteral("Spotify"));
    EXPECT_FALSE(player.present());
    EXPECT_FALSE(player.read());
}

} // namespace
} // namespace kest
