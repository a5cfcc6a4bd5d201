#pragma once

#include "protocol/model/media_records.h"
#include "sources/media/script_runner.h"
#include "sources/media/video_page_settings.h"

#include <optional>

namespace kest {

// Readers of the players' state. Each blocks while the player answers, keeps no state and
// gives none when the player is not running, refuses or answers in an unexpected form.
// Positions and durations that do not read as finite numbers are left out.

// Music, with shuffle, repeat, volume and the playlist and track identifiers. While Music is
// stopped: empty title, artist and album, not playing, position and duration 0.
std::optional<NowPlaying> readMusic(ScriptRunner &runner);

// A player scripted like Music but with fewer properties (Spotify). Its duration is divided
// by 1000 when `durationInMilliseconds`. None while it is stopped.
std::optional<NowPlaying> readPlayer(ScriptRunner &runner, const QString &application,
                                     bool durationInMilliseconds);

// The first video page open in the browser: its cleaned title and address (`album`), and the
// page's own playing state, position and duration when its video element answers
// (otherwise it counts as playing).
std::optional<NowPlaying> readYouTube(ScriptRunner &runner, const VideoPageSettings &settings);

// Runs JavaScript in the first video page (the one readYouTube reads); its answer, or
// empty text when there is no such page.
QString runInVideoTab(ScriptRunner &runner, const VideoPageSettings &settings, const QString &javaScript);

// A video tab's title without every " - YouTube" and without a leading "(n) " count.
QString cleanVideoTitle(QString title);

} // namespace kest
