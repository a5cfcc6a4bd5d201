/*
 * Builds the texts that query the players: scripts for the applications and JavaScript for the
 * video page. Nothing is run here; callers hand the texts to a ScriptRunner and take most answers
 * apart by position, so the order of the parts joined with `linefeed` or "|" must stay in step
 * with the readers. The two tab scripts search in the same way and so reach the same tab, as long
 * as the browser's tabs do not change between the runs.
 */
#include "sources/media/player_scripts.h"

#include "sources/media/script_literal.h"

#include <QStringList>

namespace kest::playerScripts {

namespace {

QString lines(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(u'\n');
}

} // namespace

QString musicState()
{
    // `opts` is read before the stopped test because both returns append it. The stopped answer
    // has three empty lines, "stopped", two zeros, the three lines of `opts` and two empty
    // identifiers: 11 lines, as many as for a current track. The `try` leaves `pl` empty when the
    // current playlist cannot be read, where the error would otherwise end the whole script.
    return lines({
        QStringLiteral(R"(tell application "Music")"),
        QStringLiteral(R"(    set opts to (shuffle enabled as text) & linefeed & (song repeat as text) & linefeed & (sound volume as text))"),
        QStringLiteral(R"(    if player state is stopped then return "" & linefeed & "" & linefeed & "" & linefeed & "stopped" & linefeed & "0" & linefeed & "0" & linefeed & opts & linefeed & "" & linefeed & "")"),
        QStringLiteral(R"(    set t to current track)"),
        QStringLiteral(R"(    set pl to "")"),
        QStringLiteral(R"(    try)"),
        QStringLiteral(R"(        set pl to persistent ID of current playlist)"),
        QStringLiteral(R"(    end try)"),
        QStringLiteral(R"(    return (name of t) & linefeed & (artist of t) & linefeed & (album of t) & linefeed & (player state as text) & linefeed & (player position as text) & linefeed & ((duration of t) as text) & linefeed & opts & linefeed & pl & linefeed & (persistent ID of t))"),
        QStringLiteral(R"(end tell)"),
    });
}

QString playerState(const QString &application)
{
    // The stopped test comes before `current track` is asked for. The duration goes out in the
    // player's own unit; readPlayer does the scaling.
    return lines({
        QStringLiteral("tell application ") + scriptStringLiteral(application),
        QStringLiteral(R"(    if player state is stopped then return "")"),
        QStringLiteral(R"(    set t to current track)"),
        QStringLiteral(R"(    return (name of t) & linefeed & (artist of t) & linefeed & (album of t) & linefeed & (player state as text) & linefeed & (player position as text) & linefeed & ((duration of t) as text))"),
        QStringLiteral(R"(end tell)"),
    });
}

QString videoTab(const QString &watchFragment)
{
    // `return` inside the loops ends the whole script at the first match, so the last line is
    // reached only when no tab matched.
    return lines({
        QStringLiteral(R"(tell application "Google Chrome")"),
        QStringLiteral(R"(    repeat with w in windows)"),
        QStringLiteral(R"(        repeat with t in tabs of w)"),
        QStringLiteral(R"(            set u to URL of t)"),
        QStringLiteral("            if u contains ") + scriptStringLiteral(watchFragment)
            + QStringLiteral(" then return (title of t) & linefeed & u"),
        QStringLiteral(R"(        end repeat)"),
        QStringLiteral(R"(    end repeat)"),
        QStringLiteral(R"(end tell)"),
        QStringLiteral(R"(return "")"),
    });
}

QString javaScriptInVideoTab(const QString &watchFragment, const QString &javaScript)
{
    // The JavaScript becomes a literal inside the script, so its own quotes and backslashes are
    // escaped here and reach the page unchanged. The address test has to stay the same as in
    // videoTab, or title and playing state could come from different tabs.
    return lines({
        QStringLiteral(R"(tell application "Google Chrome")"),
        QStringLiteral(R"(    repeat with w in windows)"),
        QStringLiteral(R"(        repeat with t in tabs of w)"),
        QStringLiteral("            if URL of t contains ") + scriptStringLiteral(watchFragment)
            + QStringLiteral(" then return (execute t javascript ") + scriptStringLiteral(javaScript)
            + QStringLiteral(") as text"),
        QStringLiteral(R"(        end repeat)"),
        QStringLiteral(R"(    end repeat)"),
        QStringLiteral(R"(end tell)"),
        QStringLiteral(R"(return "")"),
    });
}

QString musicArtwork()
{
    // The picture is taken from the reply's `data`, not its `text`.
    return QStringLiteral(R"(tell application "Music" to get raw data of artwork 1 of current track)");
}

QString spotifyArtworkAddress()
{
    return QStringLiteral(R"(tell application "Spotify" to artwork url of current track)");
}

QString videoElementState()
{
    // The function is called at once, so its result is the answer and `v` stays out of the page's
    // own names. A video playing at 12.5 of 240 seconds gives "1|12.5|240".
    return QStringLiteral(
        R"JS((()=>{const v=document.querySelector('video');return v?(v.paused?'0':'1')+'|'+v.currentTime+'|'+v.duration:''})())JS");
}

} // namespace kest::playerScripts
