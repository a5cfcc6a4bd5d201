#pragma once

#include "protocol/json/codec.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace kest {

// The tablet's remote control of the Music app and its catalogue requests, the payload of
// the message `music`.
namespace music {

// "playpause", "next" or "previous"; any other word acts as "playpause".
struct Control {
    QString value;
    KEST_CASE_UNLABELED(Control, "control", value)
};
struct Playlists {
    KEST_CASE_EMPTY(Playlists, "playlists")
};
struct Tracks {
    QString playlist;
    KEST_CASE(Tracks, "tracks", playlist)
};
struct PlayTrack {
    QString playlist;
    QString track;
    KEST_CASE(PlayTrack, "playTrack", playlist, track)
};
// Seconds from the start of the track.
struct Seek {
    double value = 0;
    KEST_CASE_UNLABELED(Seek, "seek", value)
};
// Music's own volume, 0…100 once clamped; a fraction does not read.
struct Volume {
    qint64 value = 0;
    KEST_CASE_UNLABELED(Volume, "volume", value)
};
struct Shuffle {
    bool value = false;
    KEST_CASE_UNLABELED(Shuffle, "shuffle", value)
};
// Exactly "off", "one" or "all"; any other word does nothing.
struct RepeatMode {
    QString value;
    KEST_CASE_UNLABELED(RepeatMode, "repeatMode", value)
};
// Playlist or album identifiers whose pictures are wanted.
struct Artwork {
    QList<QString> value;
    KEST_CASE_UNLABELED(Artwork, "artwork", value)
};
struct RecentAlbums {
    KEST_CASE_EMPTY(RecentAlbums, "recentAlbums")
};
struct AlbumTracks {
    QString album;
    KEST_CASE(AlbumTracks, "albumTracks", album)
};
struct PlayAlbum {
    QString album;
    std::optional<QString> start; // track to begin with
    bool shuffle = false;
    KEST_CASE(PlayAlbum, "playAlbum", album, start, shuffle)
};

// Playlist and track identifiers reach Music's scripts only when they pass this:
// 1 to 32 characters, each a hexadecimal digit.
inline bool isPersistentID(const QString &id)
{
    if (id.isEmpty() || id.size() > 32)
        return false;
    for (const QChar c : id)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

} // namespace music

using MusicCommand = std::variant<music::Control, music::Playlists, music::Tracks, music::PlayTrack, music::Seek,
                                  music::Volume, music::Shuffle, music::RepeatMode, music::Artwork,
                                  music::RecentAlbums, music::AlbumTracks, music::PlayAlbum>;

} // namespace kest
