/*
 * Drives MusicRemote with a runner that records AppleScript text and gives prepared replies, and a
 * host that records messages, refreshes and catalogue requests. Commands enter through handle and
 * periodic checks through watch; the tests then compare the scripts run and the messages sent.
 * Replies are looked up by the script's text, so tests register them with the same musicScripts
 * builders the remote uses. In those replies, character 31 separates the items of a list and
 * character 30 separates the lists.
 */
#include "fakes/recording_script_runner.h"
#include "sources/media/music_remote.h"
#include "sources/media/music_remote_scripts.h"
#include "support/png_bytes.h"

#include <QImage>
#include <QBuffer>

#include <gtest/gtest.h>

#include <limits>

namespace kest {
namespace {

// Records what the remote asks of its source; catalogue entries and the clock are set by
// the test.
class RecordingRemoteHost final : public MusicRemoteHost {
public:
    void send(Message message) override { sent.append(std::move(message)); }
    void refreshSoon() override { ++refreshes; }
    std::optional<QByteArray> albumArt(const QString &albumID) override
    {
        // An album without a stored cover gives nullopt, which sends the remote on to the playlist
        // artwork script.
        const auto found = art.constFind(albumID);
        return found == art.cend() ? std::nullopt : std::optional<QByteArray>(*found);
    }
    // An unknown album gives an empty list, which is how the refused PlayAlbum case below finds
    // nothing to play.
    QList<MusicTrack> albumTracks(const QString &albumID) override { return tracks.value(albumID); }
    // The catalogue requests are logged as words in one list, so tests can check their order as
    // well as their number.
    void sendAlbumsWhenLoaded() override { requests.append(QStringLiteral("albums")); }
    void sendAlbumTracksWhenLoaded(const QString &albumID) override { requests.append(QStringLiteral("tracks ") + albumID); }
    void reloadThenSendAlbums() override { requests.append(QStringLiteral("reload")); }
    Date now() override { return clock; }

    QList<Message> sent;
    int refreshes = 0;
    QStringList requests;
    QHash<QString, QByteArray> art;
    QHash<QString, QList<MusicTrack>> tracks;
    Date clock{1000};
};

// Twice as wide as high and larger than the sent size, so a test can see both the scaling to 240
// by 120 and the kept ratio.
QByteArray pngPicture()
{
    return test::redPng(600, 300, QImage::Format_RGB32);
}

// Pads to 16 uppercase hex digits: 10 becomes "000000000000000A".
QString id(int n)
{
    return QStringLiteral("%1").arg(n, 16, 16, QLatin1Char('0')).toUpper();
}

// Dereferences the parse result unchecked, so the text must be a valid identifier.
PersistentId pid(const QString &text)
{
    return *PersistentId::parse(text);
}

// The remote is built from the runner and the host, so both must be declared before it.
class MusicRemoteTest : public ::testing::Test {
protected:
    RecordingScriptRunner scripts;
    RecordingRemoteHost host;
    MusicRemote remote{scripts, host};
};

TEST(PersistentIdCheck, AcceptsOnlyOneToThirtyTwoHexDigits)
{
    // Covers both ends of the length range, one and 32 digits, and both letter cases.
    for (const char *good : {"0", "ABCDEF0123456789", "abcdef", "0123456789abcdef0123456789ABCDEF"})
        EXPECT_TRUE(PersistentId::parse(QString::fromLatin1(good))) << good;
    // The first two miss the length range with 0 and 33 characters. A quote must fail because
    // identifiers are placed inside quoted AppleScript strings. The last entry holds full-width
    // digits, which are Unicode digits but not hex digits, and needs fromUtf8 to survive.
    for (const char *bad : {"", "0123456789abcdef0123456789ABCDEF0", "12 34", "AB\"CD", "ABCDEFG", "１２"})
        EXPECT_FALSE(PersistentId::parse(QString::fromUtf8(bad))) << bad;
}

TEST_F(MusicRemoteTest, PlayerCommandsRunTheirScriptThenRefresh)
{
    // Out-of-range numbers are clamped and not refused: a seek to -3 goes to 0.0, and volumes of
    // 150 and -5 become 100 and 0. NaN and infinity also seek to 0.0, since neither can be written
    // as an AppleScript number. Note that the "stop" control runs playpause.
    const struct {
        MusicCommand command;
        const char *script;
    } cases[] = {
        {music::Control{QStringLiteral("next")}, R"(tell application "Music" to next track)"},
        {music::Control{QStringLiteral("previous")}, R"(tell application "Music" to previous track)"},
        {music::Control{QStringLiteral("stop")}, R"(tell application "Music" to playpause)"},
        {music::PlayTrack{QStringLiteral("AB12"), QStringLiteral("cd34")},
         R"(tell application "Music" to play (first track of (first playlist whose persistent ID is "AB12") whose persistent ID is "cd34"))"},
        {music::Seek{-3}, R"(tell application "Music" to set player position to 0.0)"},
        {music::Seek{12}, R"(tell application "Music" to set player position to 12.0)"},
        {music::Seek{12.5}, R"(tell application "Music" to set player position to 12.5)"},
        {music::Seek{std::numeric_limits<double>::quiet_NaN()}, R"(tell application "Music" to set player position to 0.0)"},
        {music::Seek{std::numeric_limits<double>::infinity()}, R"(tell application "Music" to set player position to 0.0)"},
        {music::Volume{150}, R"(tell application "Music" to set sound volume to 100)"},
        {music::Volume{-5}, R"(tell application "Music" to set sound volume to 0)"},
        {music::Volume{std::numeric_limits<qint64>::max()}, R"(tell application "Music" to set sound volume to 100)"},
        {music::Shuffle{true}, R"(tell application "Music" to set shuffle enabled to true)"},
        {music::RepeatMode{QStringLiteral("one")}, R"(tell application "Music" to set song repeat to one)"},
    };
    for (const auto &c : cases) {
        const int refreshes = host.refreshes;
        remote.handle(c.command);
        EXPECT_EQ(scripts.scripts().last(), QString::fromUtf8(c.script));
        EXPECT_EQ(host.refreshes, refreshes + 1) << c.script;
    }
    // Each command ran exactly one script; the check on the last script alone would not notice
    // extra ones.
    EXPECT_EQ(scripts.scripts().size(), std::size(cases));
    EXPECT_TRUE(host.sent.isEmpty()) << "script replies are ignored";
}

TEST_F(MusicRemoteTest, RefusedCommandsDoNothing)
{
    // Repeat modes are case-sensitive, so "All" fails. One bad identifier is enough to refuse
    // PlayTrack even when the other is valid. A Tracks request with a bad identifier gets no
    // answer at all, whereas a valid one whose script fails gets an empty list.
    for (const MusicCommand &command : std::initializer_list<MusicCommand>{
             music::RepeatMode{QStringLiteral("All")}, music::RepeatMode{QStringLiteral("shuffle")},
             music::Tracks{QStringLiteral("AB\" & (do shell script \"x\") & \"")}, music::Tracks{QString()},
             music::PlayTrack{QStringLiteral("AB12"), QStringLiteral("zz")},
             music::PlayAlbum{QStringLiteral("unknown"), std::nullopt, false}})
        remote.handle(command);
    EXPECT_TRUE(scripts.scripts().isEmpty());
    EXPECT_TRUE(host.sent.isEmpty());
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(MusicRemoteTest, PlaylistsAreReadAndAlwaysAnswered)
{
    // Nothing answers: an empty list still goes out.
    remote.handle(music::Playlists{});
    ASSERT_EQ(host.sent.size(), 1);
    EXPECT_EQ(std::get<msg::MusicPlaylists>(host.sent[0]).value, QList<MusicPlaylist>());

    const QString us(QChar(31)), rs(QChar(30));
    // The five parts are the library's identifier, then identifiers and names of one group, then
    // identifiers and names of a second. Identifiers and names pair up by position, so the empty
    // second identifier drops "Gone" while "A3" still pairs with "Jazz".
    scripts.answer(musicScripts::playlists(),
                   QStringLiteral("L1") + rs + QStringLiteral("A1") + us + us + QStringLiteral("A3") + rs + QStringLiteral("Mix")
                       + us + QStringLiteral("Gone") + us + QStringLiteral("Jazz") + rs + QStringLiteral("S1") + rs
                       + QStringLiteral("Radio"));
    remote.handle(music::Playlists{});
    // The reply holds no name for the library itself, so the remote supplies one and puts it
    // first.
    const QList<MusicPlaylist> expected{{QStringLiteral("L1"), QStringLiteral("보관함"), 0},
                                        {QStringLiteral("A1"), QStringLiteral("Mix"), 0},
                                        {QStringLiteral("A3"), QStringLiteral("Jazz"), 0},
                                        {QStringLiteral("S1"), QStringLiteral("Radio"), 0}};
    EXPECT_EQ(std::get<msg::MusicPlaylists>(host.sent[1]).value, expected);
    EXPECT_EQ(remote.sentPlaylists(), expected);
    EXPECT_EQ(host.refreshes, 0);

    // Unequal id and name counts, or another number of parts: nothing readable.
    EXPECT_TRUE(musicScripts::readPlaylists(QStringLiteral("L1") + rs + QStringLiteral("A1") + us + QStringLiteral("A2") + rs
                                            + QStringLiteral("Mix") + rs + rs)
                    .isEmpty());
    // Three separators make four parts and are rejected. Four make the required five, and with
    // both groups empty only the library entry remains.
    EXPECT_TRUE(musicScripts::readPlaylists(QStringLiteral("L1") + rs + rs + rs).isEmpty());
    EXPECT_EQ(musicScripts::readPlaylists(QStringLiteral("L1") + rs + rs + rs + rs).size(), 1);
}

TEST_F(MusicRemoteTest, TracksOpenThePlaylistAndCapAtFiveHundred)
{
    // The exact text is pinned because its order matters. An empty playlist returns before any
    // range "1 thru n" is read, and the delimiter is set before the lists become text and reset
    // afterwards. The four parts come back as names, artists, durations and identifiers.
    EXPECT_EQ(musicScripts::playlistTracks(pid(QStringLiteral("AB12"))), QStringLiteral(R"(tell application "Music"
    set p to first playlist whose persistent ID is "AB12"
    set n to count of tracks of p
    if n = 0 then return ""
    if n > 500 then set n to 500
    set us to character id 31
    set rs to character id 30
    set AppleScript's text item delimiters to us
    set a to (name of tracks 1 thru n of p) as text
    set b to (artist of tracks 1 thru n of p) as text
    set c to (duration of tracks 1 thru n of p) as text
    set d to (persistent ID of tracks 1 thru n of p) as text
    set AppleScript's text item delimiters to ""
    return a & rs & b & rs & c & rs & d
end tell)"));

    const QString us(QChar(31)), rs(QChar(30));
    // Durations arrive as text in the player's locale, so "215,5" must read as 215.5. Text that is
    // no number gives 0 and keeps the track.
    scripts.answer(musicScripts::playlistTracks(pid(QStringLiteral("AB12"))),
                   QStringLiteral("One") + us + QStringLiteral("Two") + rs + QStringLiteral("X") + us + QStringLiteral("Y") + rs
                       + QStringLiteral("215,5") + us + QStringLiteral("n/a") + rs + QStringLiteral("T1") + us + QStringLiteral("T2"));
    scripts.answer(musicScripts::signature(pid(QStringLiteral("AB12"))), QStringLiteral("T1T2"));
    remote.handle(music::Tracks{QStringLiteral("AB12")});
    ASSERT_EQ(host.sent.size(), 1);
    const auto &answer = std::get<msg::MusicTracks>(host.sent[0]);
    EXPECT_EQ(answer.playlist, QStringLiteral("AB12"));
    EXPECT_EQ(answer.tracks, (QList<MusicTrack>{{QStringLiteral("T1"), QStringLiteral("One"), QStringLiteral("X"), 215.5},
                                                {QStringLiteral("T2"), QStringLiteral("Two"), QStringLiteral("Y"), 0}}));
    EXPECT_EQ(remote.openList(), QStringLiteral("AB12"));

    // An empty playlist (or a failed script) still answers, with no tracks.
    remote.handle(music::Tracks{QStringLiteral("CD34")});
    // No reply was prepared for this playlist, so the script yields nothing.
    EXPECT_EQ(std::get<msg::MusicTracks>(host.sent[1]).tracks, QList<MusicTrack>());
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(MusicRemoteTest, PlayAlbumScriptIsExact)
{
    // The middle track's identifier is not hex. It must be left out of the script without
    // disturbing the order of the other two.
    host.tracks.insert(QStringLiteral("ALB"), {{QStringLiteral("00000000000000A1"), QStringLiteral("a"), {}, 1},
                                               {QStringLiteral("not hex"), QStringLiteral("b"), {}, 1},
                                               {QStringLiteral("00000000000000A2"), QStringLiteral("c"), {}, 1}});
    remote.handle(music::PlayAlbum{QStringLiteral("ALB"), QStringLiteral("00000000000000A2"), true});
    // This start identifier would close the quoted string if it reached the script. It is dropped,
    // and the album still plays.
    remote.handle(music::PlayAlbum{QStringLiteral("ALB"), QStringLiteral("\") & evil & (\""), false});
    ASSERT_EQ(scripts.scripts().size(), 2);
    // The named playlist is reused, so it is emptied before the new tracks go in. The inner try
    // lets one track that cannot be duplicated be skipped, and the last one plays the whole
    // playlist when the chosen start track is not in it.
    EXPECT_EQ(scripts.scripts()[0], QStringLiteral(R"(tell application "Music"
    set pname to "Kestovar에서 재생"
    if not (exists user playlist pname) then make new user playlist with properties {name:pname}
    set p to user playlist pname
    delete every track of p
    set lib to library playlist 1
    repeat with tid in {"00000000000000A1", "00000000000000A2"}
        try
            duplicate (first track of lib whose persistent ID is (tid as text)) to p
        end try
    end repeat
    set shuffle enabled to true
    try
        play (first track of p whose persistent ID is "00000000000000A2")
    on error
        play p
    end try
end tell)"));
    // A start that is no identifier plays from the first track.
    EXPECT_TRUE(scripts.scripts()[1].contains(QStringLiteral("set shuffle enabled to false\n    try\n        play (first track of p whose persistent ID is \"00000000000000A1\")\n")));
    EXPECT_EQ(host.refreshes, 2);

    // Only the first 200 identifiers go in.
    QList<PersistentId> many;
    // Of identifiers 0 to 249, number 199 must be the last, directly followed by the closing
    // brace, and number 200 must be absent.
    for (int i = 0; i < 250; ++i)
        many.append(pid(id(i)));
    const QString script = musicScripts::playAlbumTracks(many, std::nullopt, false);
    EXPECT_TRUE(script.contains(QStringLiteral("\"") + id(199) + QStringLiteral("\"}")));
    EXPECT_FALSE(script.contains(id(200)));
}

TEST_F(MusicRemoteTest, ArtworkLooksAtFortyIdentifiersInOrder)
{
    const QByteArray cover("album cover");
    host.art.insert(id(0), cover);
    QList<QString> ids;
    // The malformed entry sits inside the first forty, to show that it uses up a place and is not
    // replaced by a later identifier.
    for (int i = 0; i < 45; ++i)
        ids.append(i == 3 ? QStringLiteral("bad\"id") : id(i));
    // Pictures are prepared beyond the fortieth identifier too, so only the limit can keep those
    // from being sent.
    for (int i = 1; i < 45; ++i)
        scripts.answer(musicScripts::playlistArtwork(pid(id(i))), QString(), pngPicture());
    remote.handle(music::Artwork{ids});

    QStringList answered;
    for (const Message &m : host.sent) {
        const auto &art = std::get<msg::MusicArtwork>(m);
        answered.append(art.playlist);
        if (art.playlist != id(0))
            EXPECT_EQ(QImage::fromData(art.jpeg, "JPEG").size(), QSize(240, 120));
    }
    QStringList expected;
    // Forty places less the malformed one give 39 answers.
    for (int i = 0; i < 40; ++i)
        if (i != 3)
            expected.append(id(i));
    EXPECT_EQ(answered, expected);
    EXPECT_EQ(std::get<msg::MusicArtwork>(host.sent[0]).jpeg, cover) << "the album cover, without a script";
    // Of the 39 answers, the first came from the album cover, which leaves 38 scripts.
    EXPECT_EQ(scripts.scripts().size(), 38);

    // Served from the cache for an hour, then fetched again.
    host.sent.clear();
    // At 3599 s the cached picture is used. Two seconds later its age is 3601 s, past the hour,
    // and one more script runs.
    host.clock.seconds += 3599;
    remote.handle(music::Artwork{{id(1)}});
    EXPECT_EQ(scripts.scripts().size(), 38);
    host.clock.seconds += 2;
    remote.handle(music::Artwork{{id(1)}});
    EXPECT_EQ(scripts.scripts().size(), 39);
    // Both requests were answered, the cached one as well as the fetched one.
    EXPECT_EQ(host.sent.size(), 2);
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(MusicRemoteTest, AlbumRequestsGoThroughTheCatalogue)
{
    remote.handle(music::RecentAlbums{});
    // Album identifiers never enter a script here, so quotes are accepted and passed on unchanged.
    remote.handle(music::AlbumTracks{QStringLiteral("\"anything\"")});
    EXPECT_EQ(host.requests, (QStringList{QStringLiteral("albums"), QStringLiteral("tracks \"anything\"")}));
    // The prefix keeps an open album apart from an open playlist, whose bare identifier is stored.
    EXPECT_EQ(remote.openList(), QStringLiteral("album:\"anything\""));
    EXPECT_TRUE(scripts.scripts().isEmpty());
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(MusicRemoteTest, WatchSendsOnlyChanges)
{
    const QString us(QChar(31)), rs(QChar(30));
    // One playlist in the first group and an empty second group; the two trailing separators are
    // needed to make up five parts.
    const QString playlistsReply = QStringLiteral("L1") + rs + QStringLiteral("A1") + rs + QStringLiteral("Mix") + rs + rs;
    scripts.answer(musicScripts::playlists(), playlistsReply);
    scripts.answer(musicScripts::libraryCount(), QStringLiteral("120"));

    // The first tick sends the playlists and only records the count.
    remote.watch();
    ASSERT_EQ(host.sent.size(), 1);
    EXPECT_TRUE(std::holds_alternative<msg::MusicPlaylists>(host.sent[0]));
    // The first count has nothing to be compared with, so it must not start a reload.
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_EQ(remote.libraryCount(), 120);

    // Unchanged: nothing. The playlist opened, then a track added to it: tracks, then its picture.
    const PersistentId open = pid(QStringLiteral("A1"));
    // The signature stays "T1" through the opening and the next tick, so that tick finds no
    // change.
    scripts.answer(musicScripts::signature(open), QStringLiteral("T1"));
    remote.handle(music::Tracks{open.text()});
    // Drops the reply to the Tracks request, so that whatever is found afterwards came from watch.
    host.sent.clear();
    remote.watch();
    EXPECT_TRUE(host.sent.isEmpty());

    scripts.answer(musicScripts::signature(open), QStringLiteral("T1T2"));
    // The artists part is a lone separator, which stands for two empty names and keeps the list
    // lengths equal.
    scripts.answer(musicScripts::playlistTracks(open), QStringLiteral("One") + us + QStringLiteral("Two") + rs + us + rs
                                                           + QStringLiteral("1") + us + QStringLiteral("2") + rs
                                                           + QStringLiteral("T1") + us + QStringLiteral("T2"));
    scripts.answer(musicScripts::playlistArtwork(open), QString(), pngPicture());
    // One more than the recorded 120, so the same tick also asks the host to reload the albums.
    scripts.answer(musicScripts::libraryCount(), QStringLiteral("121"));
    remote.watch();
    // The tracks must go out before the picture. The playlists did not change and are not sent
    // again.
    ASSERT_EQ(host.sent.size(), 2);
    EXPECT_EQ(std::get<msg::MusicTracks>(host.sent[0]).tracks.size(), 2);
    EXPECT_EQ(std::get<msg::MusicArtwork>(host.sent[1]).playlist, QStringLiteral("A1"));
    EXPECT_EQ(host.requests, QStringList{QStringLiteral("reload")});

    // An unreadable count leaves the last one; an album list is never watched.
    scripts.answer(musicScripts::libraryCount(), QStringLiteral("12.0"));
    // Opening an album replaces the watched playlist, so the next tick runs no signature script.
    remote.handle(music::AlbumTracks{QStringLiteral("ALB")});
    const qsizetype before = scripts.scripts().size();
    remote.watch();
    EXPECT_EQ(scripts.scripts().size(), before + 2) << "playlists and count only";
    // "12.0" is not accepted as a whole number, and the count stays at 121 rather than falling to
    // 12 or 0.
    EXPECT_EQ(remote.libraryCount(), 121);
}

} // namespace
} // namespace kest
