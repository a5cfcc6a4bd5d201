#pragma once

#include "protocol/json/codec.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <optional>

namespace kest {

// The state of one player ("Music", "Spotify" or "YouTube") at the moment `at`.
// The Music-only fields (shuffle … trackID) stay absent for the other players.
struct NowPlaying {
    QString app;
    QString title;
    QString artist;
    QString album;
    bool playing = false;
    std::optional<double> position; // seconds, at `at`
    std::optional<double> duration; // seconds
    std::optional<QByteArray> artwork; // JPEG
    Date at = Date::now();             // kept when the record is sent again later
    std::optional<bool> shuffle;
    std::optional<QString> repeatMode;
    std::optional<qint64> volume; // 0…100
    std::optional<QString> playlistID;
    std::optional<QString> trackID;
    KEST_FIELDS(NowPlaying, app, title, artist, album, playing, position, duration, artwork, at, shuffle,
                repeatMode, volume, playlistID, trackID)
};

// Two readings of a player whose positions differ by more than this have been moved.
inline constexpr double positionTolerance = 3.0;

// Where the playhead stands at `moment`: it advances with the clock while playing.
// An absent position counts as 0.
inline double positionAt(const NowPlaying &state, Date moment)
{
    const double base = state.position.value_or(0);
    return state.playing ? base + (moment.seconds - state.at.seconds) : base;
}

// Whether `later` shows the playhead somewhere other than where `earlier` would have carried
// it by then (a seek, a stall), beyond the tolerance.
inline bool positionJumped(const NowPlaying &earlier, const NowPlaying &later)
{
    const double expected = positionAt(earlier, later.at);
    return std::abs(later.position.value_or(0) - expected) > positionTolerance;
}

// One track of a playlist or an album. Identity: id.
struct MusicTrack {
    QString id; // album tracks: 16 upper-case hex digits
    QString name;
    QString artist;
    double duration = 0; // seconds
    KEST_FIELDS(MusicTrack, id, name, artist, duration)
};

// One album of the local music library. Identity: id.
struct MusicAlbum {
    QString id; // 16 upper-case hex digits
    QString name;
    QString artist;
    std::optional<Date> added; // always present in what the helper sends
    qint64 count = 0;
    KEST_FIELDS(MusicAlbum, id, name, artist, added, count)
};

// One playlist of the Music app. Identity: id.
struct MusicPlaylist {
    QString id;
    QString name;
    qint64 count = 0; // the helper always sends 0
    KEST_FIELDS(MusicPlaylist, id, name, count)
};

} // namespace kest
