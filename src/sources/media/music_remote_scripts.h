#pragma once

#include "protocol/model/media_records.h"
#include "sources/media/persistent_id.h"

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// The scripts that drive the Music app for the tablet's music remote, and the readers of
// their replies. Lines are joined with line feeds, with no line feed after the last.
// Identifiers come in as PersistentId only, so no text of the tablet's can change a script.
namespace musicScripts {

// Replies separate the items of one list by character 31 and the lists by character 30.
inline constexpr char16_t unitSeparator = 31;
inline constexpr char16_t recordSeparator = 30;

// At most this many identifiers go into one album play.
inline constexpr int albumPlayLimit = 200;

// "playpause", "next" or "previous"; any other verb toggles play and pause.
QString control(const QString &verb);
QString playTrack(const PersistentId &playlist, const PersistentId &track);
// Negative, infinite and not-a-number positions become 0.
QString seek(double seconds);
// Clamped to 0…100.
QString volume(qint64 level);
QString shuffle(bool enabled);
// Exactly "off", "one" or "all"; none for any other text.
std::optional<QString> repeatMode(const QString &mode);

// Five lists: the library playlist's identifier, the user playlists' identifiers and names,
// the subscribed playlists' identifiers and names.
QString playlists();
// Names, artists, durations and identifiers of the first 500 tracks.
QString playlistTracks(const PersistentId &playlist);
// The raw picture data of the playlist, else of its first track.
QString playlistArtwork(const PersistentId &playlist);
// The identifiers of all the playlist's tracks joined with nothing: changes when tracks are
// added, removed or reordered.
QString signature(const PersistentId &playlist);
QString libraryCount();
// Refills the helper's own playlist with the first 200 tracks and plays from `start` (or
// the first track; the playlist's beginning when that one cannot be played).
QString playAlbumTracks(const QList<PersistentId> &tracks, const std::optional<PersistentId> &start, bool shuffle);

// The playlists reply: the library (named "보관함") first, then every playlist with an
// identifier; empty on any unexpected form.
QList<MusicPlaylist> readPlaylists(const QString &reply);
// The tracks reply: empty unless it holds four lists of one length.
QList<MusicTrack> readPlaylistTracks(const QString &reply);

} // namespace musicScripts

} // namespace kest
