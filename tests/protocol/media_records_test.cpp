/*
 * Pins the JSON form of the media records and the playhead arithmetic built on NowPlaying. One
 * helper gives a reading with its fields filled in, the other sets just the playback values; the
 * tests encode records, compare the text byte for byte and decode it again. The last test pairs
 * two readings: positionAt carries the earlier one forward to the later one's time, and
 * positionJumped tells whether the later position strays too far from that.
 */
#include "protocol/model/media_records.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kest;
using json::decode;
using json::encode;
using json::equal;

namespace {

// Sets a fixed at, because a NowPlaying made without one takes the current time and its text could
// not be compared. 12.5, 274.25 and 700000000.25 are exact in binary, so they are written without
// rounding. The three artwork bytes ff d8 ff come out as /9j/.
NowPlaying musicPlaying()
{
    NowPlaying np;
    np.app = QStringLiteral("Music");
    np.title = QStringLiteral("봄날");
    np.artist = QStringLiteral("BTS");
    np.album = QStringLiteral("You Never Walk Alone");
    np.playing = true;
    np.position = 12.5;
    np.duration = 274.25;
    np.artwork = QByteArray("\xff\xd8\xff", 3);
    np.at = Date{700000000.25};
    np.shuffle = false;
    np.repeatMode = QStringLiteral("all");
    np.volume = 40;
    np.playlistID = QStringLiteral("0A1B2C3D4E5F6071");
    np.trackID = QStringLiteral("ABCDEF0123456789");
    return np;
}

// Leaves the other fields at their defaults; the extrapolation cases vary only these three.
NowPlaying reading(bool playing, std::optional<double> position, double at)
{
    NowPlaying np;
    np.playing = playing;
    np.position = position;
    np.at = Date{at};
    return np;
}

} // namespace

TEST(MediaRecords, WritesFieldsInOrderUnderTheirNames)
{
    // duration, artwork and the fields after at stay unset, so their keys must be missing from the
    // text, while the plain playing field is written as false.
    NowPlaying spotify;
    spotify.app = QStringLiteral("Spotify");
    spotify.title = QStringLiteral("Song");
    spotify.artist = QStringLiteral("A");
    spotify.album = QStringLiteral("B");
    spotify.position = 1;
    spotify.at = Date{-0.5};

    NowPlaying stopped;
    stopped.app = QStringLiteral("Music");
    // A position or duration of zero is set, not absent, so both keys are written with 0.
    stopped.position = 0;
    stopped.duration = 0;
    stopped.at = Date{1};
    stopped.shuffle = true;
    stopped.repeatMode = QStringLiteral("off");
    stopped.volume = 100;

    struct Case {
        std::optional<QByteArray> written;
        const char *expected;
    };
    const Case cases[] = {
        {encode(musicPlaying()),
         R"({"app":"Music","title":"봄날","artist":"BTS","album":"You Never Walk Alone","playing":true,)"
         R"("position":12.5,"duration":274.25,"artwork":"/9j/","at":700000000.25,"shuffle":false,)"
         R"("repeatMode":"all","volume":40,"playlistID":"0A1B2C3D4E5F6071","trackID":"ABCDEF0123456789"})"},
        {encode(spotify),
         R"({"app":"Spotify","title":"Song","artist":"A","album":"B","playing":false,"position":1,"at":-0.5})"},
        {encode(stopped),
         R"({"app":"Music","title":"","artist":"","album":"","playing":false,"position":0,"duration":0,"at":1,)"
         R"("shuffle":true,"repeatMode":"off","volume":100})"},
        {encode(MusicTrack{QStringLiteral("00000000000000FF"), QStringLiteral("Intro"), QString(), 61.5}),
         R"({"id":"00000000000000FF","name":"Intro","artist":"","duration":61.5})"},
        {encode(MusicAlbum{QStringLiteral("1"), QStringLiteral("알 수 없는 앨범"), QString(), Date{3.75}, 12}),
         R"({"id":"1","name":"알 수 없는 앨범","artist":"","added":3.75,"count":12})"},
        {encode(MusicPlaylist{QStringLiteral("AB"), QStringLiteral("보관함"), 0}),
         R"({"id":"AB","name":"보관함","count":0})"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.written) << c.expected;
        EXPECT_EQ(*c.written, QByteArray(c.expected));
    }
}

TEST(MediaRecords, RoundTrips)
{
    const auto np = decode<NowPlaying>(*encode(musicPlaying()));
    ASSERT_TRUE(np);
    EXPECT_TRUE(equal(*np, musicPlaying()));
    EXPECT_EQ(np->at.seconds, 700000000.25); // the reading's moment, not the decoding's

    // One album has no added date and the other has one before the zero point, so both a missing
    // key and a negative number pass through the round trip.
    const QList<MusicAlbum> albums{MusicAlbum{QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("x"), std::nullopt, 1},
                                   MusicAlbum{QStringLiteral("B"), QStringLiteral("m"), QString(), Date{-1}, 2}};
    const auto back = decode<QList<MusicAlbum>>(*encode(albums));
    ASSERT_TRUE(back);
    EXPECT_TRUE(equal(*back, albums));
}

TEST(MediaRecords, MadeWithoutAtTakesTheMomentOfMaking)
{
    const double before = Date::now().seconds;
    const NowPlaying np;
    const double after = Date::now().seconds;
    EXPECT_GE(np.at.seconds, before);
    EXPECT_LE(np.at.seconds, after);
    EXPECT_FALSE(np.artwork);
    EXPECT_FALSE(np.position);
}

TEST(MediaRecords, ReadRules)
{
    struct Case {
        const char *json;
        bool ok;
    };
    // volume takes whole numbers only: 40.0 reads, 40.5 fails. A null trackID counts as absent and
    // the unknown key x is ignored, but artwork that is present and not Base64 fails the whole
    // record.
    const Case cases[] = {
        {R"({"app":"Music","title":"t","artist":"","album":"","playing":true,"at":0})", true},
        {R"({"app":"Music","title":"t","artist":"","album":"","playing":true})", false}, // at is required
        {R"({"app":"Music","title":"t","artist":"","album":"","playing":true,"at":0,"volume":40.5})", false},
        {R"({"app":"Music","title":"t","artist":"","album":"","playing":true,"at":0,"volume":40.0})", true},
        {R"({"app":"Music","title":"t","artist":"","album":"","playing":true,"at":0,"artwork":"not base64"})", false},
        {R"({"app":"Music","title":"t","artist":"","album":"","playing":"true","at":0})", false},
        {R"({"app":"Music","title":"t","artist":"","album":"","playing":true,"at":0,"trackID":null,"x":1})", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode<NowPlaying>(QByteArray(c.json)).has_value(), c.ok) << c.json;

    EXPECT_TRUE(decode<MusicAlbum>(R"({"id":"1","name":"n","artist":"a","count":1})"));
    EXPECT_TRUE(decode<MusicPlaylist>(R"({"id":"1","name":"n","count":7})"));
    EXPECT_FALSE(decode<MusicTrack>(R"({"id":"1","name":"n","artist":"a"})"));
}

TEST(MediaRecords, NonFinitePositionOrDurationCannotBeWritten)
{
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        NowPlaying np = musicPlaying();
        np.position = bad;
        EXPECT_FALSE(encode(np));
        // Starts from a good reading again, so that duration alone causes the failure.
        np = musicPlaying();
        np.duration = bad;
        EXPECT_FALSE(encode(np));
    }
}

TEST(MediaRecords, PositionExtrapolation)
{
    struct Case {
        NowPlaying earlier;
        NowPlaying later;
        double expected; // where the earlier reading puts the playhead at the later's moment
        bool jumped;
    };
    // While the earlier reading plays, the expected position is its own plus the elapsed time: 20
    // + (110 - 100) = 30. When it is paused the position stays at 20. A gap of 3 s is tolerated
    // while playing, and 3.5 s is a jump in both states. A missing position counts as 0, so in the
    // last row the playhead is expected at 4, the later reading stands at 0, and the gap of 4 s is
    // a jump.
    const Case cases[] = {
        {reading(true, 20, 100), reading(true, 30, 110), 30, false},     // played on for 10 s
        {reading(true, 20, 100), reading(true, 33, 110), 30, false},     // 3 s off: within tolerance
        {reading(true, 20, 100), reading(true, 33.5, 110), 30, true},    // a seek
        {reading(true, 20, 100), reading(false, 20, 110), 30, true},     // stalled, then paused
        {reading(false, 20, 100), reading(false, 22, 110), 20, false},   // paused, 2 s drift
        {reading(false, 20, 100), reading(false, 23.5, 110), 20, true},  // paused, 3.5 s drift
        {reading(false, std::nullopt, 100), reading(false, 2, 110), 0, false},
        {reading(true, std::nullopt, 100), reading(true, std::nullopt, 104), 4, true},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(positionAt(c.earlier, c.later.at), c.expected);
        EXPECT_EQ(positionJumped(c.earlier, c.later), c.jumped) << c.later.position.value_or(-1);
    }
}
