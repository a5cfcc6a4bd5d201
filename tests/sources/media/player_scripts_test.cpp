/*
 * Pins the exact text of the AppleScript builders and checks what the readers make of the replies.
 * A recording runner takes the place of the interpreter: a test registers a reply under the full
 * script text, calls a reader, then compares the parsed fields or the list of scripts that ran.
 * The builders are thus both the thing tested and the keys of the replies, and a reply has to be
 * registered before the reader that needs it is called. Escaping is checked by reading literals
 * back with a small decoder, and the last test runs the same readers on a runner from which they
 * get nothing.
 */
#include "fakes/recording_script_runner.h"
#include "sources/media/number_reading.h"
#include "sources/media/player_readers.h"
#include "sources/media/player_scripts.h"
#include "sources/media/script_literal.h"
#include "sources/media/unavailable_script_runner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kest {
namespace {

// The first value is the fragment a tab's URL must contain. The tests build their scripts from
// this same object, so the registered replies match what readYouTube asks for.
const VideoPageSettings videoPages{QStringLiteral("video.test/watch"), QStringLiteral("127.0.0.1:9")};

TEST(PlayerScripts, TextsAreExact)
{
    // Both returns give eleven lines in the same order, because readMusic goes by position and
    // refuses ten. The stopped branch therefore pads the missing track with empty lines and zeros
    // around the three options. The playlist lookup sits in a try, so when it fails the line stays
    // empty and the rest of the reply still arrives.
    EXPECT_EQ(playerScripts::musicState(), QStringLiteral(R"(tell application "Music"
    set opts to (shuffle enabled as text) & linefeed & (song repeat as text) & linefeed & (sound volume as text)
    if player state is stopped then return "" & linefeed & "" & linefeed & "" & linefeed & "stopped" & linefeed & "0" & linefeed & "0" & linefeed & opts & linefeed & "" & linefeed & ""
    set t to current track
    set pl to ""
    try
        set pl to persistent ID of current playlist
    end try
    return (name of t) & linefeed & (artist of t) & linefeed & (album of t) & linefeed & (player state as text) & linefeed & (player position as text) & linefeed & ((duration of t) as text) & linefeed & opts & linefeed & pl & linefeed & (persistent ID of t)
end tell)"));

    // Six lines and no options. A stopped player returns empty text here, which readPlayer takes
    // as nothing, while a stopped Music still reports its options.
    EXPECT_EQ(playerScripts::playerState(QStringLiteral("Spotify")), QStringLiteral(R"(tell application "Spotify"
    if player state is stopped then return ""
    set t to current track
    return (name of t) & linefeed & (artist of t) & linefeed & (album of t) & linefeed & (player state as text) & linefeed & (player position as text) & linefeed & ((duration of t) as text)
end tell)"));

    // Returns at the first tab that matches, going window by window, and falls through to empty
    // text when none does.
    EXPECT_EQ(playerScripts::videoTab(QStringLiteral("video.test/watch")), QStringLiteral(R"(tell application "Google Chrome"
    repeat with w in windows
        repeat with t in tabs of w
            set u to URL of t
            if u contains "video.test/watch" then return (title of t) & linefeed & u
        end repeat
    end repeat
end tell
return "")"));

    // The TXT delimiter is needed because the script itself holds a closing parenthesis followed
    // by a quote, which would end a plain raw string. The page code uses single quotes only, so it
    // needs no escaping. It answers with three parts split by bars, the first being 0 when paused
    // and 1 otherwise, or with empty text when the page has no video element.
    EXPECT_EQ(playerScripts::javaScriptInVideoTab(QStringLiteral("video.test/watch"),
                                                  playerScripts::videoElementState()),
              QStringLiteral(R"TXT(tell application "Google Chrome"
    repeat with w in windows
        repeat with t in tabs of w
            if URL of t contains "video.test/watch" then return (execute t javascript "(()=>{const v=document.querySelector('video');return v?(v.paused?'0':'1')+'|'+v.currentTime+'|'+v.duration:''})()") as text
        end repeat
    end repeat
end tell
return "")TXT"));

    EXPECT_EQ(playerScripts::musicArtwork(),
              QStringLiteral(R"(tell application "Music" to get raw data of artwork 1 of current track)"));
    EXPECT_EQ(playerScripts::spotifyArtworkAddress(),
              QStringLiteral(R"(tell application "Spotify" to artwork url of current track)"));
}

// Undoes the literal the way the script interpreter reads it.
QString readLiteral(const QString &literal)
{
    QString text;
    // Starts after the opening quote and stops before the closing one, so the outer quotes are
    // dropped without being checked. The bound also leaves one character after i, which keeps the
    // step past a backslash inside the text.
    for (qsizetype i = 1; i + 1 < literal.size(); ++i) {
        QChar c = literal[i];
        if (c == u'"')
            ADD_FAILURE() << "an unescaped quote ends the literal early at " << i;
        if (c == u'\\') {
            c = literal[++i];
            // An escaped character other than n, r or t stands for itself, which covers the quote
            // and the backslash.
            c = c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c == u't' ? QChar(u'\t') : c;
        } else if (c == u'\n' || c == u'\r') {
            ADD_FAILURE() << "a raw line break inside the literal";
        }
        text += c;
    }
    return text;
}

TEST(PlayerScripts, ValuesGoInAsEscapedLiterals)
{
    EXPECT_EQ(scriptStringLiteral(QStringLiteral(R"(a"b\c)")), QStringLiteral(R"("a\"b\\c")"));
    // The second value, a backslash then a quote, catches escaping in the wrong order: with quotes
    // done first, the backslash added for the quote would itself be doubled and the quote left
    // bare. The third tries to close the literal and join a command to it.
    for (const QString &text : {QStringLiteral(R"(a"b\c)"), QStringLiteral("\\\""), QStringLiteral("x\n\" & (do shell script \"rm\") & \""),
                                QStringLiteral("line\r\nnext\tcell"), QStringLiteral("노래 \"제목\""), QString()})
        EXPECT_EQ(readLiteral(scriptStringLiteral(text)), text) << text.toStdString();

    // A fragment setting or an application name cannot add script lines or end the literal.
    const QString hostile = QStringLiteral("x\" then do shell script \"id\"\nend tell");
    const QString tab = playerScripts::videoTab(hostile);
    // The script has nine lines and so eight breaks. A raw break let through from the value would
    // make it nine breaks.
    EXPECT_EQ(tab.count(u'\n'), 8);
    EXPECT_TRUE(tab.contains(QStringLiteral(R"(if u contains "x\" then do shell script \"id\"\nend tell" then)")));
    EXPECT_EQ(playerScripts::playerState(QStringLiteral("Odd\"Player")).section(u'\n', 0, 0),
              QStringLiteral(R"(tell application "Odd\"Player")"));

    // Page JavaScript reaches the page unchanged.
    const QString javaScript = QStringLiteral("(()=>{return \"a\\\\b\"\n+'c'})()");
    const QString script = playerScripts::javaScriptInVideoTab(QStringLiteral("video.test/watch"), javaScript);
    // The fourth line is the one with the execute call. Cutting by line works only because the
    // break inside the page code was escaped.
    const QString line = script.section(u'\n', 3, 3);
    // 11 is the length of "javascript " with its space, so start lands on the opening quote. The
    // end is searched from the back, since the page code has closing parentheses of its own.
    const qsizetype start = line.indexOf(QStringLiteral("javascript ")) + 11;
    const qsizetype end = line.lastIndexOf(QStringLiteral(") as text"));
    EXPECT_EQ(readLiteral(line.mid(start, end - start)), javaScript);
}

TEST(PlayerScripts, NumbersReadStrictlyInTheCLocale)
{
    struct Case {
        const char *text;
        std::optional<double> number;
    };
    // Hexadecimal, exponents, a leading plus and a missing leading digit are accepted. Space on
    // either side, a decimal comma and digits outside ASCII refuse the whole text.
    const Case cases[] = {
        {"12.5", 12.5}, {"1e3", 1000}, {"0x10", 16}, {"-2", -2}, {"+.5", 0.5},  {"1E-2", 0.01},
        {" 1", {}},     {"1 ", {}},    {"", {}},     {"1.2.3", {}}, {"12,5", {}}, {"abc", {}},
        {"1\n", {}},    {"\t1", {}},   {"٣", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    // A refused text becomes 0 here, which is neither infinite nor not-a-number, so a refusal
    // fails these three checks too.
    EXPECT_TRUE(std::isinf(readNumber(u"inf").value_or(0)));
    EXPECT_TRUE(std::isinf(readNumber(u"-Infinity").value_or(0)));
    EXPECT_TRUE(std::isnan(readNumber(u"nan").value_or(0)));
    // The octal escape ends after three digits, so the text is 1, NUL, 2. The length is given
    // because the view would otherwise stop at the NUL and read a plain 1.
    EXPECT_EQ(readNumber(QStringView(u"1\0002", 3)), std::nullopt) << "a NUL inside";

    // Unlike readNumber, this one takes a single decimal comma, as players may write numbers in
    // the user's locale.
    EXPECT_EQ(readPlayerNumber(u"12,5"), 12.5);
    EXPECT_EQ(readPlayerNumber(u"1,2,3"), std::nullopt);

    struct IntegerCase {
        const char *text;
        std::optional<qint64> value;
    };
    // Signs and leading zeros are fine, but 4.0 is refused although it is whole. The largest
    // 64-bit value still reads, and twenty nines give nothing rather than a wrapped or clamped
    // number.
    const IntegerCase integers[] = {
        {"42", 42},   {"+42", 42},   {"-7", -7},   {"007", 7},   {"9223372036854775807", 9223372036854775807LL},
        {"4.0", {}},  {" 1", {}},    {"1 ", {}},   {"", {}},     {"+", {}}, {"-", {}}, {"+-1", {}}, {"0x10", {}},
        {"99999999999999999999", {}}, {"٣", {}},
    };
    for (const IntegerCase &c : integers)
        EXPECT_EQ(readInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

QString musicReply(std::initializer_list<const char *> lines)
{
    QStringList parts;
    for (const char *line : lines)
        parts.append(QString::fromUtf8(line));
    // No break is added at the end, so the number of entries is the number of lines, and empty
    // entries at the end still count.
    return parts.join(u'\n');
}

TEST(PlayerScripts, ReadsMusic)
{
    RecordingScriptRunner runner;
    EXPECT_EQ(readMusic(runner), std::nullopt) << "Music not answering";
    // The script did run, once, so the empty result comes from the missing reply and not from a
    // skipped call.
    EXPECT_EQ(runner.scripts(), QStringList{playerScripts::musicState()});

    // Twelve lines: the first eleven are read by position and the extra one is ignored. The
    // position has a decimal comma and must still read as 12.5.
    runner.answer(playerScripts::musicState(),
                  musicReply({"Song", "Singer", "Record", "playing", "12,5", "215.5", "true", "all", "60", "ABCD",
                              "00000000000000EF", "extra"}));
    std::optional<NowPlaying> playing = readMusic(runner);
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->app, QStringLiteral("Music"));
    EXPECT_EQ(playing->title, QStringLiteral("Song"));
    EXPECT_EQ(playing->artist, QStringLiteral("Singer"));
    EXPECT_EQ(playing->album, QStringLiteral("Record"));
    EXPECT_TRUE(playing->playing);
    EXPECT_EQ(playing->position, 12.5);
    EXPECT_EQ(playing->duration, 215.5);
    EXPECT_EQ(playing->shuffle, true);
    EXPECT_EQ(playing->repeatMode, QStringLiteral("all"));
    EXPECT_EQ(playing->volume, 60);
    EXPECT_EQ(playing->playlistID, QStringLiteral("ABCD"));
    EXPECT_EQ(playing->trackID, QStringLiteral("00000000000000EF"));
    // The state reply carries no artwork, so the reader leaves it unset.
    EXPECT_EQ(playing->artwork, std::nullopt);

    runner.answer(playerScripts::musicState(), musicReply({"", "", "", "stopped", "0", "0", "false", "off", "35", "", ""}));
    std::optional<NowPlaying> stopped = readMusic(runner);
    ASSERT_TRUE(stopped) << "stopped is a reading, not nothing";
    EXPECT_EQ(stopped->title, QString());
    EXPECT_FALSE(stopped->playing);
    EXPECT_EQ(stopped->position, 0.0);
    EXPECT_EQ(stopped->duration, 0.0);
    EXPECT_EQ(stopped->shuffle, false);
    EXPECT_EQ(stopped->repeatMode, QStringLiteral("off"));
    EXPECT_EQ(stopped->volume, 35);
    // Empty ID lines become no value, while the empty title above stays an empty string.
    EXPECT_EQ(stopped->playlistID, std::nullopt);
    EXPECT_EQ(stopped->trackID, std::nullopt);

    // The same reply without its last empty line, so only the line count can be the reason for
    // refusing it.
    runner.answer(playerScripts::musicState(), musicReply({"", "", "", "stopped", "0", "0", "false", "off", "35", ""}));
    EXPECT_EQ(readMusic(runner), std::nullopt) << "10 lines";

    // Each bad number costs only its own field: x is no number, nan parses but is not finite, and
    // 4.0 is not an integer. The reading itself still stands.
    runner.answer(playerScripts::musicState(),
                  musicReply({"Song", "", "", "paused", "x", "nan", "true", "one", "4.0", "", "1"}));
    std::optional<NowPlaying> odd = readMusic(runner);
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->playing);
    EXPECT_EQ(odd->position, std::nullopt) << "unreadable";
    EXPECT_EQ(odd->duration, std::nullopt) << "not finite";
    EXPECT_EQ(odd->volume, std::nullopt);
}

TEST(PlayerScripts, ReadsSpotify)
{
    RecordingScriptRunner runner;
    const QString script = playerScripts::playerState(QStringLiteral("Spotify"));
    runner.answer(script, musicReply({"Song", "Singer", "Record", "paused", "3,25", "215500"}));
    // With true as the last argument the duration is divided by 1000, 215500 giving 215.5, and the
    // position is left alone.
    std::optional<NowPlaying> state = readPlayer(runner, QStringLiteral("Spotify"), true);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->app, QStringLiteral("Spotify"));
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(state->position, 3.25) << "seconds as read";
    EXPECT_EQ(state->duration, 215.5) << "milliseconds to seconds";
    EXPECT_EQ(state->shuffle, std::nullopt);
    EXPECT_EQ(state->volume, std::nullopt);
    EXPECT_EQ(state->repeatMode, std::nullopt);

    runner.answer(script, musicReply({"Song", "Singer", "Record", "playing", "inf", "-inf"}));
    state = readPlayer(runner, QStringLiteral("Spotify"), true);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->position, std::nullopt);
    EXPECT_EQ(state->duration, std::nullopt);

    // Refused in turn: the empty reply of a stopped player, five lines instead of six, and an
    // empty title.
    for (const QString &reply : {QString(), musicReply({"Song", "Singer", "Record", "playing", "1"}),
                                 musicReply({"", "Singer", "Record", "playing", "1", "2"})}) {
        runner.answer(script, reply);
        EXPECT_EQ(readPlayer(runner, QStringLiteral("Spotify"), true), std::nullopt) << reply.toStdString();
    }
}

TEST(PlayerScripts, CleansVideoTitles)
{
    // A leading number in parentheses goes only when a space follows it, and only once, so "(12)
    // (3) B" keeps its "(3)". The site's suffix is removed as often as it repeats. A title with
    // nothing to remove keeps even its trailing space.
    const std::pair<const char *, const char *> cases[] = {
        {"(3) Song - YouTube", "Song"},
        {"A - YouTube - YouTube", "A"},
        {"(12) (3) B", "(3) B"},
        {"Song (3) ", "Song (3) "},
        {"(x) C", "(x) C"},
        {"(3)D", "(3)D"},
    };
    for (const auto &[title, clean] : cases)
        EXPECT_EQ(cleanVideoTitle(QString::fromUtf8(title)), QString::fromUtf8(clean)) << title;
}

TEST(PlayerScripts, ReadsTheFirstVideoPage)
{
    RecordingScriptRunner runner;
    const QString tab = playerScripts::videoTab(videoPages.watchFragment);
    const QString page = playerScripts::javaScriptInVideoTab(videoPages.watchFragment, playerScripts::videoElementState());
    runner.answer(tab, QStringLiteral("(3) Talk - YouTube\nhttps://video.test/watch?v=abc"));

    std::optional<NowPlaying> state = readYouTube(runner, videoPages);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->app, QStringLiteral("YouTube"));
    EXPECT_EQ(state->title, QStringLiteral("Talk"));
    EXPECT_EQ(state->artist, QString());
    // The page address travels in the album field, and the artist stays empty.
    EXPECT_EQ(state->album, QStringLiteral("https://video.test/watch?v=abc"));
    EXPECT_TRUE(state->playing) << "a page that does not answer counts as playing";
    EXPECT_EQ(state->position, std::nullopt);
    EXPECT_EQ(state->duration, std::nullopt);
    // The tab is looked up first, and the page is asked only after that.
    EXPECT_EQ(runner.scripts(), (QStringList{tab, page}));

    struct PageRow {
        const char *answer;
        bool playing;
        std::optional<double> position, duration;
        const char *why;
    };
    // The last row starts with 0, which alone would mean paused. Expecting true shows that an
    // answer with the wrong number of parts is dropped whole, back to the default for a silent
    // page.
    const PageRow pageRows[] = {
        {"0|12.5|300", false, 12.5, 300.0, "paused"},
        {"1|12,5|NaN", true, std::nullopt, std::nullopt,
         "the page's numbers get no decimal comma; not-a-number before anything is loaded"},
        {"1|4|Infinity", true, 4.0, std::nullopt, "a live stream"},
        {"0|1|2|3", true, std::nullopt, std::nullopt, "four parts: the page's answer does not count"},
    };
    for (const PageRow &row : pageRows) {
        SCOPED_TRACE(row.why);
        // Only the page's reply changes from row to row; the tab's reply registered above stays in
        // force.
        runner.answer(page, QString::fromUtf8(row.answer));
        state = readYouTube(runner, videoPages);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->playing, row.playing);
        EXPECT_EQ(state->position, row.position);
        EXPECT_EQ(state->duration, row.duration);
    }

    // The tab's reply needs a title and an address. The page still has an answer registered, so
    // nothing but the tab's reply can cause the refusal.
    for (const QString &reply : {QString(), QStringLiteral("Only a title"), QStringLiteral("\nhttps://video.test/watch")}) {
        runner.answer(tab, reply);
        EXPECT_EQ(readYouTube(runner, videoPages), std::nullopt) << reply.toStdString();
    }
}

TEST(PlayerScripts, NoVideoPagesWithoutAWatchFragment)
{
    RecordingScriptRunner runner;
    EXPECT_EQ(readYouTube(runner, VideoPageSettings{}), std::nullopt);
    EXPECT_EQ(runInVideoTab(runner, VideoPageSettings{}, QStringLiteral("1")), QString());
    // The results alone would look the same with a runner that has no replies. The empty record
    // shows that no script was run at all.
    EXPECT_TRUE(runner.scripts().isEmpty());
}

TEST(PlayerScripts, NothingToReadOnLinux)
{
    // The readers meet this runner as they meet a player that does not answer, so their callers
    // need no separate case for the platform.
    UnavailableScriptRunner runner;
    EXPECT_EQ(readMusic(runner), std::nullopt);
    EXPECT_EQ(readPlayer(runner, QStringLiteral("Spotify"), true), std::nullopt);
    EXPECT_EQ(readYouTube(runner, videoPages), std::nullopt);
    EXPECT_EQ(runInVideoTab(runner, videoPages, playerScripts::videoElementState()), QString());
}

} // namespace
} // namespace kest
