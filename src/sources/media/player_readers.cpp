/*
 * Turns the text answers of the player scripts into NowPlaying records. Each reader runs a script,
 * splits the answer at line feeds and checks the number of lines before it takes fields by index.
 * A failed script arrives as empty text, which splits into a single line and fails that same
 * check. The browser reader needs a second script for the page's video element, and keeps the
 * title and address even when that one gives nothing.
 */
#include "sources/media/player_readers.h"

#include "sources/media/number_reading.h"
#include "sources/media/player_scripts.h"

#include <QRegularExpression>
#include <QStringList>

namespace kest {

namespace {

// Empty lines count: a stopped player answers several of them.
QStringList replyLines(const QString &reply)
{
    // Fields are found by their line index: without the empty parts, a missing artist would move
    // the album into its place.
    return reply.split(u'\n', Qt::KeepEmptyParts);
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The six lines every scripted player shares.
NowPlaying playerRecord(const QString &application, const QStringList &lines, double durationScale)
{
    NowPlaying state;
    state.app = application;
    state.title = lines[0];
    state.artist = lines[1];
    state.album = lines[2];
    state.playing = lines[3] == QLatin1String("playing");
    state.position = finiteOrNone(readPlayerNumber(lines[4]));
    // With a scale of 1000, "215000" becomes 215 seconds. A duration that does not read as a
    // number stays absent.
    if (const std::optional<double> duration = readPlayerNumber(lines[5]))
        state.duration = finiteOrNone(*duration / durationScale);
    state.at = Date::now();
    return state;
}

} // namespace

std::optional<NowPlaying> readMusic(ScriptRunner &runner)
{
    const QStringList lines = replyLines(runScript(runner, playerScripts::musicState()));
    // The highest index used below is 10. A stopped Music still answers 11 lines and so gives a
    // record, unlike readPlayer.
    if (lines.size() < 11)
        return std::nullopt;
    NowPlaying state = playerRecord(QStringLiteral("Music"), lines, 1);
    state.shuffle = lines[6] == QLatin1String("true");
    state.repeatMode = lines[7];
    state.volume = readInteger(lines[8]);
    state.playlistID = nonEmpty(lines[9]);
    state.trackID = nonEmpty(lines[10]);
    return state;
}

std::optional<NowPlaying> readPlayer(ScriptRunner &runner, const QString &application, bool durationInMilliseconds)
{
    const QStringList lines = replyLines(runScript(runner, playerScripts::playerState(application)));
    // The stopped answer is empty text, a single line, so it ends here as none.
    if (lines.size() < 6 || lines[0].isEmpty())
        return std::nullopt;
    return playerRecord(application, lines, durationInMilliseconds ? 1000 : 1);
}

QString cleanVideoTitle(QString title)
{
    // "(3) Song - YouTube" first loses its ending, then its count, and leaves "Song". "(Live)
    // Song" keeps its bracket, since only digits match.
    static const QRegularExpression leadingCount(QStringLiteral(R"(^\(\d+\) )"));
    title.remove(QStringLiteral(" - YouTube"));
    title.remove(leadingCount);
    return title;
}

std::optional<NowPlaying> readYouTube(ScriptRunner &runner, const VideoPageSettings &settings)
{
    if (settings.watchFragment.isEmpty())
        return std::nullopt;
    const QStringList lines = replyLines(runScript(runner, playerScripts::videoTab(settings.watchFragment)));
    if (lines.size() < 2 || lines[0].isEmpty())
        return std::nullopt;

    NowPlaying state;
    state.app = QStringLiteral("YouTube");
    state.title = cleanVideoTitle(lines[0]);
    state.album = lines[1];
    state.playing = true;
    state.at = Date::now();

    // The page writes its numbers itself: no decimal comma here.
    const QStringList page = runInVideoTab(runner, settings, playerScripts::videoElementState()).split(u'|');
    // "1|12.5|240" gives three parts. An empty answer gives one, and the record stays as playing
    // with no position.
    if (page.size() == 3) {
        state.playing = page[0] == QLatin1String("1");
        state.position = finiteOrNone(readNumber(page[1]));
        state.duration = finiteOrNone(readNumber(page[2]));
    }
    return state;
}

QString runInVideoTab(ScriptRunner &runner, const VideoPageSettings &settings, const QString &javaScript)
{
    // An empty fragment is contained in every address and would pick whichever tab comes first, so
    // no script is run.
    if (settings.watchFragment.isEmpty())
        return QString();
    return runScript(runner, playerScripts::javaScriptInVideoTab(settings.watchFragment, javaScript));
}

} // namespace kest
