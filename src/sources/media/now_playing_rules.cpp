/*
 * Decides from values alone whether a reading is worth sending, which player's item is shown, and
 * what a tablet's verb becomes. No state is kept and no script is run here, so both threads of the
 * source can call it. For a button, a video item's verb becomes page JavaScript, while other
 * players go through mediaButton and, if driven by script, playerButtonScript.
 */
#include "sources/media/now_playing_rules.h"

#include "sources/media/script_literal.h"

namespace kest {

bool nowPlayingChanged(const std::optional<NowPlaying> &latest, const std::optional<NowPlaying> &previous)
{
    if (!latest || !previous)
        return latest.has_value() != previous.has_value();
    const NowPlaying &a = *latest;
    const NowPlaying &b = *previous;
    if (a.title != b.title || a.playing != b.playing || a.shuffle != b.shuffle || a.repeatMode != b.repeatMode
        || a.volume != b.volume || a.playlistID != b.playlistID || a.trackID != b.trackID)
        return true;
    // Previous goes first here, the reverse of this function's own parameters.
    return positionJumped(b, a);
}

std::optional<NowPlaying> chooseItem(const QList<NowPlaying> &candidates)
{
    for (const NowPlaying &candidate : candidates)
        if (candidate.playing)
            return candidate;
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.front();
}

MediaButton mediaButton(const QString &verb)
{
    if (verb == QLatin1String("next"))
        return MediaButton::next;
    if (verb == QLatin1String("previous"))
        return MediaButton::previous;
    return MediaButton::playPause;
}

std::optional<QString> videoPageJavaScript(const QString &verb)
{
    if (verb == QLatin1String("playpause"))
        return QStringLiteral("(()=>{const v=document.querySelector('video');if(v){v.paused?v.play():v.pause()}})()");
    // The `?.` makes a page without that button a no-op instead of a script error.
    if (verb == QLatin1String("next"))
        return QStringLiteral("document.querySelector('.ytp-next-button')?.click()");
    if (verb == QLatin1String("previous"))
        return QStringLiteral("(()=>{const v=document.querySelector('video');if(v)v.currentTime=0})()");
    return std::nullopt;
}

QString playerButtonScript(const QString &application, MediaButton button)
{
    QString command = QStringLiteral("playpause");
    if (button == MediaButton::next)
        command = QStringLiteral("next track");
    else if (button == MediaButton::previous)
        command = QStringLiteral("previous track");
    // The command is one of three fixed texts, so no wording of the tablet's verb reaches the
    // script.
    return QStringLiteral("tell application ") + scriptStringLiteral(application) + QStringLiteral(" to ") + command;
}

} // namespace kest
