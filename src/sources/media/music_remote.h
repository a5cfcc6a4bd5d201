#pragma once

#include "protocol/model/message.h"
#include "sources/media/script_runner.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kest {

// What the music remote needs from the source that hosts it. Called on the media worker.
class MusicRemoteHost {
public:
    virtual ~MusicRemoteHost() = default;
    // Broadcasts to every ready link (by way of the main thread).
    virtual void send(Message message) = 0;
    // Reads the players again shortly, so the tablets see what a command changed.
    virtual void refreshSoon() = 0;
    // Copies of one catalogue entry, fetched from the main thread; none/empty when the
    // catalogue has none (or the host is shutting down).
    virtual std::optional<QByteArray> albumArt(const QString &albumID) = 0;
    virtual QList<MusicTrack> albumTracks(const QString &albumID) = 0;
    // Once the catalogue has loaded: musicAlbums, or musicTracks for one album's list.
    virtual void sendAlbumsWhenLoaded() = 0;
    virtual void sendAlbumTracksWhenLoaded(const QString &albumID) = 0;
    // Scans the library again, then sends musicAlbums.
    virtual void reloadThenSendAlbums() = 0;
    virtual Date now() = 0;
};

// The tablet's remote control of the Music app: its twelve commands and the watch that
// sends changed playlists, the open playlist and the album list without being asked. Lives
// on the media worker, where every method runs, one at a time.
class MusicRemote {
public:
    // At most this many pictures per artwork request.
    static constexpr int artworkLimit = 40;
    // How long a fetched playlist picture is served again.
    static constexpr double playlistArtSeconds = 3600;
    // The edge of playlist pictures.
    static constexpr double playlistArtEdge = 240;

    MusicRemote(ScriptRunner &scripts, MusicRemoteHost &host) : m_scripts(scripts), m_host(host) {}

    void handle(const MusicCommand &command);
    // One watch tick; Music is known to run and a tablet wants "music".
    void watch();

    const std::optional<QList<MusicPlaylist>> &sentPlaylists() const { return m_sentPlaylists; }
    const std::optional<QString> &openList() const { return m_openList; }
    std::optional<qint64> libraryCount() const { return m_libraryCount; }

private:
    struct Visitor;
    QString run(const QString &script);
    std::optional<QByteArray> fetchPlaylistArtwork(const QString &playlistID);
    void artwork(const QList<QString> &ids);
    void playAlbum(const music::PlayAlbum &command);
    void watchOpenPlaylist();
    void watchLibrary();

    struct CachedArt {
        Date fetched;
        QByteArray jpeg;
    };

    ScriptRunner &m_scripts;
    MusicRemoteHost &m_host;
    std::optional<QList<MusicPlaylist>> m_sentPlaylists;
    std::optional<QString> m_openList;
    QString m_openSig;
    std::optional<qint64> m_libraryCount;
    QHash<QString, CachedArt> m_playlistArt;
};

} // namespace kest
