/*
 * Carries out the tablet's Music commands by running scripts and sending the parsed replies to the
 * host. handle() picks the Visitor overload for a command, and watch() repeats some of the same
 * reads later to find changes. The two share m_sentPlaylists, m_openList and m_openSig: commands
 * store what was last sent, and the watch compares against it and updates it.
 */
#include "sources/media/music_remote.h"

#include "sources/media/music_remote_scripts.h"
#include "sources/media/number_reading.h"
#include "sources/media/player_artwork.h"

namespace kest {

namespace {

const QString albumPrefix = QStringLiteral("album:");

} // namespace

QString MusicRemote::run(const QString &script)
{
    return runScript(m_scripts, script);
}

// Each command with its check; a command that fails its check does nothing, not even the
// refresh.
struct MusicRemote::Visitor {
    MusicRemote &remote;

    void played(const QString &script) const
    {
        // The refresh is asked for whatever the script replied.
        remote.run(script);
        remote.m_host.refreshSoon();
    }

    void operator()(const music::Control &c) const { played(musicScripts::control(c.value)); }
    void operator()(const music::Playlists &) const
    {
        QList<MusicPlaylist> playlists = musicScripts::readPlaylists(remote.run(musicScripts::playlists()));
        // Stored before the list is moved into the message, as the baseline for watch(). An empty
        // list is stored and sent too; the next tick that reads a filled one then sees a
        // difference.
        remote.m_sentPlaylists = playlists;
        remote.m_host.send(msg::MusicPlaylists{std::move(playlists)});
    }
    void operator()(const music::Tracks &c) const
    {
        const std::optional<PersistentId> playlist = PersistentId::parse(c.playlist);
        if (!playlist)
            return;
        QList<MusicTrack> tracks = musicScripts::readPlaylistTracks(remote.run(musicScripts::playlistTracks(*playlist)));
        remote.m_openList = playlist->text();
        // Taken now so that the next watch tick finds the same signature and does not send the
        // list again.
        remote.m_openSig = remote.run(musicScripts::signature(*playlist));
        remote.m_host.send(msg::MusicTracks{playlist->text(), std::move(tracks)});
    }
    void operator()(const music::PlayTrack &c) const
    {
        const std::optional<PersistentId> playlist = PersistentId::parse(c.playlist);
        const std::optional<PersistentId> track = PersistentId::parse(c.track);
        if (playlist && track)
            played(musicScripts::playTrack(*playlist, *track));
    }
    void operator()(const music::Seek &c) const { played(musicScripts::seek(c.value)); }
    void operator()(const music::Volume &c) const { played(musicScripts::volume(c.value)); }
    void operator()(const music::Shuffle &c) const { played(musicScripts::shuffle(c.value)); }
    void operator()(const music::RepeatMode &c) const
    {
        if (const std::optional<QString> script = musicScripts::repeatMode(c.value))
            played(*script);
    }
    void operator()(const music::Artwork &c) const { remote.artwork(c.value); }
    void operator()(const music::RecentAlbums &) const { remote.m_host.sendAlbumsWhenLoaded(); }
    void operator()(const music::AlbumTracks &c) const
    {
        // The album identifier only selects a catalogue entry; it never reaches a script.
        remote.m_openList = albumPrefix + c.album;
        // Overwriting m_openList also ends the watch on a playlist opened earlier.
        remote.m_host.sendAlbumTracksWhenLoaded(c.album);
    }
    void operator()(const music::PlayAlbum &c) const { remote.playAlbum(c); }
};

void MusicRemote::handle(const MusicCommand &command)
{
    // std::visit needs an overload for every command type, so a new command without one does not
    // compile.
    std::visit(Visitor{*this}, command);
}

std::optional<QByteArray> MusicRemote::fetchPlaylistArtwork(const QString &playlistID)
{
    const std::optional<PersistentId> playlist = PersistentId::parse(playlistID);
    if (!playlist)
        return std::nullopt;
    // Calls the runner directly because the picture needs the reply's raw bytes and its success
    // flag, not text.
    const ScriptReply reply = m_scripts.run(musicScripts::playlistArtwork(*playlist));
    return reply.ok ? artworkFromPicture(reply.data, playlistArtEdge) : std::nullopt;
}

void MusicRemote::artwork(const QList<QString> &ids)
{
    // The limit counts the identifiers looked at, the refused ones included.
    for (const QString &id : ids.first(std::min<qsizetype>(ids.size(), artworkLimit))) {
        if (!music::isPersistentID(id))
            continue;
        // The sources are tried from cheap to costly: the host's album covers, then a cached
        // playlist picture, then a script. A picture fetched 3599 seconds ago is served again, one
        // of 3600 is fetched anew.
        std::optional<QByteArray> jpeg = m_host.albumArt(id);
        if (!jpeg) {
            const auto cached = m_playlistArt.constFind(id);
            if (cached != m_playlistArt.cend() && m_host.now().seconds - cached->fetched.seconds < playlistArtSeconds)
                jpeg = cached->jpeg;
        }
        if (!jpeg) {
            jpeg = fetchPlaylistArtwork(id);
            // A failed fetch is not remembered, so the next request for the same identifier runs
            // the script again.
            if (jpeg)
                m_playlistArt.insert(id, CachedArt{m_host.now(), *jpeg});
        }
        if (jpeg)
            m_host.send(msg::MusicArtwork{id, *jpeg});
    }
}

void MusicRemote::playAlbum(const music::PlayAlbum &command)
{
    const QList<MusicTrack> tracks = m_host.albumTracks(command.album);
    // The script empties its playlist before filling it, so it must not run when the catalogue has
    // no tracks for the album.
    if (tracks.isEmpty())
        return;
    QList<PersistentId> ids;
    for (const MusicTrack &track : tracks)
        if (std::optional<PersistentId> id = PersistentId::parse(track.id))
            ids.append(*id);
    // A start that does not parse counts as none, and playAlbumTracks() then begins with the first
    // track.
    const std::optional<PersistentId> start = command.start ? PersistentId::parse(*command.start) : std::nullopt;
    run(musicScripts::playAlbumTracks(ids, start, command.shuffle));
    m_host.refreshSoon();
}

void MusicRemote::watch()
{
    QList<MusicPlaylist> playlists = musicScripts::readPlaylists(run(musicScripts::playlists()));
    // An empty list means Music did not answer: nothing to compare.
    if (!playlists.isEmpty() && m_sentPlaylists != playlists) {
        // m_sentPlaylists is unset until a list has been sent, and an unset optional differs from
        // every list, so the first filled reply is sent.
        m_sentPlaylists = playlists;
        m_host.send(msg::MusicPlaylists{std::move(playlists)});
    }
    watchOpenPlaylist();
    watchLibrary();
}

void MusicRemote::watchOpenPlaylist()
{
    if (!m_openList)
        return;
    // Album lists come from the catalogue and are never re-sent here.
    const std::optional<PersistentId> playlist = PersistentId::parse(*m_openList);
    if (!playlist)
        return;
    const QString signature = run(musicScripts::signature(*playlist));
    // An empty signature is never taken as a change and leaves m_openSig as it was.
    if (signature.isEmpty() || signature == m_openSig)
        return;
    m_openSig = signature;
    QList<MusicTrack> tracks = musicScripts::readPlaylistTracks(run(musicScripts::playlistTracks(*playlist)));
    const std::optional<QByteArray> jpeg = fetchPlaylistArtwork(playlist->text());
    // Replaces the cached picture whatever its age, so a later artwork request gets the one that
    // belongs to the changed list.
    if (jpeg)
        m_playlistArt.insert(playlist->text(), CachedArt{m_host.now(), *jpeg});
    m_host.send(msg::MusicTracks{playlist->text(), std::move(tracks)});
    if (jpeg)
        m_host.send(msg::MusicArtwork{playlist->text(), *jpeg});
}

void MusicRemote::watchLibrary()
{
    const std::optional<qint64> count = readInteger(run(musicScripts::libraryCount()));
    // A failed read keeps the old count: after 1200, no answer and then 1201, the last tick still
    // compares with 1200 and reloads.
    if (!count)
        return;
    // The first tick only records the count.
    if (m_libraryCount && *m_libraryCount != *count)
        m_host.reloadThenSendAlbums();
    m_libraryCount = count;
}

} // namespace kest
