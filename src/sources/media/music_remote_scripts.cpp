/*
 * Builds the AppleScript texts for Music and parses the replies of the longer ones; nothing here
 * runs a script. List replies come as columns: character 30 separates columns and character 31 the
 * entries within one, so entry i of each column describes the same item. The column order in
 * playlists() and playlistTracks() must match the indexes in readPlaylists() and
 * readPlaylistTracks(). Identifiers enter a script only as PersistentId, and other arguments are
 * clamped, formatted or matched against fixed words first.
 */
#include "sources/media/music_remote_scripts.h"

#include "sources/media/now_playing_rules.h"
#include "sources/media/number_reading.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kest::musicScripts {

namespace {

QString lines(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(u'\n');
}

// Ends in a space because the command follows directly; this one-line form of tell takes no "end
// tell".
const QString tellMusic = QStringLiteral(R"(tell application "Music" to )");

// The shortest decimal text that reads back as the same number, always with a fraction or
// an exponent (0.0, 12.5, 1e+300).
QString shortestDecimal(double value)
{
    char buffer[64];
    // to_chars ignores the locale, so the separator is a point everywhere, and it writes no
    // terminating zero, which is why the length comes from `end`.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, error == std::errc() ? end - buffer : 0);
    // 12 becomes "12.0", while 12.5 and 1e+300 stay as they are. Infinity would become "inf.0", so
    // callers must pass a finite number.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// The two texts that are not empty, joined by the unit separator.
QString joinNonEmpty(const QString &first, const QString &second)
{
    // A plain join would leave an empty entry at one end: with no user playlists and two
    // subscribed ones, the result must split into two entries, not three.
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + unitSeparator + second;
}

} // namespace

QString control(const QString &verb)
{
    return playerButtonScript(QStringLiteral("Music"), mediaButton(verb));
}

QString playTrack(const PersistentId &playlist, const PersistentId &track)
{
    return tellMusic + QStringLiteral("play (first track of (first playlist whose persistent ID is ") + playlist.quoted()
        + QStringLiteral(") whose persistent ID is ") + track.quoted() + QStringLiteral(")");
}

QString seek(double seconds)
{
    // Also +∞: no track is that long, and the text could not be read back.
    if (!(seconds >= 0) || !std::isfinite(seconds))
        seconds = 0;
    return tellMusic + QStringLiteral("set player position to ") + shortestDecimal(seconds);
}

QString volume(qint64 level)
{
    // 130 is sent as 100 and -5 as 0.
    return tellMusic + QStringLiteral("set sound volume to ") + QString::number(std::clamp<qint64>(level, 0, 100));
}

QString shuffle(bool enabled)
{
    return tellMusic + QStringLiteral("set shuffle enabled to ") + (enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<QString> repeatMode(const QString &mode)
{
    // The word goes into the script unquoted, as an AppleScript constant, so only these exact
    // lower-case spellings pass; "All" gives none.
    if (mode != QLatin1String("off") && mode != QLatin1String("one") && mode != QLatin1String("all"))
        return std::nullopt;
    return tellMusic + QStringLiteral("set song repeat to ") + mode;
}

QString playlists()
{
    // The reply has five columns: library identifier, user playlist identifiers and names, then
    // subscription playlist identifiers and names. The text item delimiter is what "as text" puts
    // between list entries, so it is set before the lists are converted and reset afterwards.
    return lines({
        QStringLiteral(R"(tell application "Music")"),
        QStringLiteral(R"(    set lib to persistent ID of library playlist 1)"),
        QStringLiteral(R"(    set AppleScript's text item delimiters to (character id 31))"),
        QStringLiteral(R"(    set ids to (persistent ID of every user playlist whose special kind is none) as text)"),
        QStringLiteral(R"(    set ns to (name of every user playlist whose special kind is none) as text)"),
        QStringLiteral(R"(    -- 애플 뮤직에서 보관함에 추가한 플레이리스트는 따로 (subscription playlist))"),
        QStringLiteral(R"(    set sids to (persistent ID of every subscription playlist) as text)"),
        QStringLiteral(R"(    set sns to (name of every subscription playlist) as text)"),
        QStringLiteral(R"(    set AppleScript's text item delimiters to "")"),
        QStringLiteral(R"(    return lib & (character id 30) & ids & (character id 30) & ns & (character id 30) & sids & (character id 30) & sns)"),
        QStringLiteral(R"(end tell)"),
    });
}

QString playlistTracks(const PersistentId &playlist)
{
    // Each property is fetched for the whole range in one request instead of track by track, with
    // at most 500 tracks. An empty playlist returns early because there is no range 1 thru 0;
    // readPlaylistTracks() turns that reply into an empty list.
    return lines({
        QStringLiteral(R"(tell application "Music")"),
        QStringLiteral("    set p to first playlist whose persistent ID is ") + playlist.quoted(),
        QStringLiteral(R"(    set n to count of tracks of p)"),
        QStringLiteral(R"(    if n = 0 then return "")"),
        QStringLiteral(R"(    if n > 500 then set n to 500)"),
        QStringLiteral(R"(    set us to character id 31)"),
        QStringLiteral(R"(    set rs to character id 30)"),
        QStringLiteral(R"(    set AppleScript's text item delimiters to us)"),
        QStringLiteral(R"(    set a to (name of tracks 1 thru n of p) as text)"),
        QStringLiteral(R"(    set b to (artist of tracks 1 thru n of p) as text)"),
        QStringLiteral(R"(    set c to (duration of tracks 1 thru n of p) as text)"),
        QStringLiteral(R"(    set d to (persistent ID of tracks 1 thru n of p) as text)"),
        QStringLiteral(R"(    set AppleScript's text item delimiters to "")"),
        QStringLiteral(R"(    return a & rs & b & rs & c & rs & d)"),
        QStringLiteral(R"(end tell)"),
    });
}

QString playlistArtwork(const PersistentId &playlist)
{
    // The playlist's own picture is tried first, then that of its first track. Each try swallows
    // the error of a missing picture so that the next line runs; the playlist lookup stands
    // outside them, so an unknown playlist makes the script itself fail.
    return lines({
        QStringLiteral(R"(tell application "Music")"),
        QStringLiteral("    set p to first playlist whose persistent ID is ") + playlist.quoted(),
        QStringLiteral(R"(    try)"),
        QStringLiteral(R"(        return raw data of artwork 1 of p)"),
        QStringLiteral(R"(    end try)"),
        QStringLiteral(R"(    try)"),
        QStringLiteral(R"(        return raw data of artwork 1 of track 1 of p)"),
        QStringLiteral(R"(    end try)"),
        QStringLiteral(R"(    return "")"),
        QStringLiteral(R"(end tell)"),
    });
}

QString signature(const PersistentId &playlist)
{
    // The identifiers of all tracks in order, as one text that is only compared, never split.
    // Adding, removing or moving a track changes it; renaming one does not.
    return tellMusic + QStringLiteral("(persistent ID of every track of (first playlist whose persistent ID is ")
        + playlist.quoted() + QStringLiteral(")) as text");
}

QString libraryCount()
{
    return tellMusic + QStringLiteral("count of tracks of library playlist 1");
}

QString playAlbumTracks(const QList<PersistentId> &tracks, const std::optional<PersistentId> &start, bool shuffle)
{
    QStringList quoted;
    // The limit keeps the first tracks. A start track beyond it is not copied, so the script's "on
    // error" branch plays the list from its own beginning.
    for (const PersistentId &id : tracks.first(std::min<qsizetype>(tracks.size(), albumPlayLimit)))
        quoted.append(id.quoted());
    // Unquoted text, because the script line below supplies the quotation marks itself.
    const QString startText = start ? start->text() : tracks.isEmpty() ? QString() : tracks.front().text();
    // One playlist is reused for every album: it is created if needed, emptied, then filled with
    // copies from the library. The try inside the loop skips a track the library no longer has,
    // and shuffle is set before playing so that it applies from the start.
    return lines({
        QStringLiteral(R"(tell application "Music")"),
        QStringLiteral(R"(    set pname to "Kestovar에서 재생")"),
        QStringLiteral(R"(    if not (exists user playlist pname) then make new user playlist with properties {name:pname})"),
        QStringLiteral(R"(    set p to user playlist pname)"),
        QStringLiteral(R"(    delete every track of p)"),
        QStringLiteral(R"(    set lib to library playlist 1)"),
        QStringLiteral("    repeat with tid in {") + quoted.join(QStringLiteral(", ")) + u'}',
        QStringLiteral(R"(        try)"),
        QStringLiteral(R"(            duplicate (first track of lib whose persistent ID is (tid as text)) to p)"),
        QStringLiteral(R"(        end try)"),
        QStringLiteral(R"(    end repeat)"),
        QStringLiteral("    set shuffle enabled to ") + (shuffle ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral(R"(    try)"),
        QStringLiteral("        play (first track of p whose persistent ID is \"") + startText + QStringLiteral("\")"),
        QStringLiteral(R"(    on error)"),
        QStringLiteral(R"(        play p)"),
        QStringLiteral(R"(    end try)"),
        QStringLiteral(R"(end tell)"),
    });
}

QList<MusicPlaylist> readPlaylists(const QString &reply)
{
    const QStringList parts = reply.split(recordSeparator);
    // Any other number of columns, such as the single one of an empty reply, gives an empty list,
    // which the caller can tell from a real answer because that holds at least the library.
    if (parts.size() != 5)
        return {};
    const QStringList ids = joinNonEmpty(parts[1], parts[3]).split(unitSeparator);
    const QStringList names = joinNonEmpty(parts[2], parts[4]).split(unitSeparator);
    // A name containing the separator would shift every later name onto the wrong identifier, so
    // the whole reply is dropped.
    if (ids.size() != names.size())
        return {};
    // The library comes first, under a name fixed here. With identifier A named Mix and subscribed
    // B named Jazz, the result is the library, Mix, Jazz.
    QList<MusicPlaylist> playlists{MusicPlaylist{parts[0], QStringLiteral("보관함"), 0}};
    // Splitting empty text gives one empty entry, so without any playlists both columns have size
    // 1 and this check skips it.
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (!ids[i].isEmpty())
            playlists.append(MusicPlaylist{ids[i], names[i], 0});
    return playlists;
}

QList<MusicTrack> readPlaylistTracks(const QString &reply)
{
    const QStringList parts = reply.split(recordSeparator);
    if (parts.size() != 4)
        return {};
    // split() keeps empty entries, so a track without an artist still takes its place in the
    // column and the four stay aligned.
    const QStringList names = parts[0].split(unitSeparator);
    const QStringList artists = parts[1].split(unitSeparator);
    const QStringList durations = parts[2].split(unitSeparator);
    const QStringList ids = parts[3].split(unitSeparator);
    if (artists.size() != names.size() || durations.size() != names.size() || ids.size() != names.size())
        return {};
    QList<MusicTrack> tracks;
    tracks.reserve(names.size());
    // A duration that cannot be read as a finite number becomes 0; the track itself stays in the
    // list.
    for (qsizetype i = 0; i < names.size(); ++i)
        tracks.append(MusicTrack{ids[i], names[i], artists[i], finiteOrNone(readPlayerNumber(durations[i])).value_or(0)});
    return tracks;
}

} // namespace kest::musicScripts
