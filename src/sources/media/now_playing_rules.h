#pragma once

#include "protocol/model/media_records.h"
#include "sources/media/spotify_player.h"

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// Whether a new reading must be sent in place of the old one: either is absent alone, the
// track or a setting changed, or the playhead moved more than 3 s from where it would be.
// The app, artist, album, duration and artwork do not count.
bool nowPlayingChanged(const std::optional<NowPlaying> &latest, const std::optional<NowPlaying> &previous);

// The first playing candidate, else the first one (candidates come Music, Spotify, video).
std::optional<NowPlaying> chooseItem(const QList<NowPlaying> &candidates);

// "next" and "previous"; any other verb toggles play and pause.
MediaButton mediaButton(const QString &verb);

// The page JavaScript for a video item's button, none for any verb but the three.
std::optional<QString> videoPageJavaScript(const QString &verb);

// The player script for Music or Spotify ("playpause", "next track", "previous track").
QString playerButtonScript(const QString &application, MediaButton button);

} // namespace kest
