#pragma once

#include "protocol/model/message.h"
#include "sources/extras/serial_worker.h"
#include "sources/media/artwork_downloader.h"
#include "sources/media/main_thread_hop.h"
#include "sources/media/music_library.h"
#include "sources/media/music_remote.h"
#include "sources/media/now_playing_platform.h"

#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace kest {

// What is playing on the computer, for the tablets: the item chosen across Music, the
// streaming player and the browser's video page (`current`, sent as nowPlaying) and Music's
// own state (`music`, sent as musicApp); the tablet's media buttons and its music remote.
// Entry points run on the main thread; every player reading and command runs on the serial
// "nowplaying" worker, in the order queued.
class NowPlayingSource : public QObject {
    Q_OBJECT
public:
    explicit NowPlayingSource(NowPlayingPlatform platform, QObject *parent = nullptr);
    // Wakes a worker waiting on the main thread (for a catalogue entry or a cover), then
    // waits for the reading or command that is running; the ones still queued are dropped.
    ~NowPlayingSource() override;

    // Installed by the server after construction.
    std::function<void(const Message &)> send = [](const Message &) {};
    std::function<bool()> active = [] { return false; };
    // The last records sent; the server sends them to a link that becomes ready.
    std::optional<NowPlaying> current;
    std::optional<NowPlaying> music;

    // --- entry operations ----------------------------------------------------------------
    // Reads the players at once when any key is newly wanted.
    void setWanted(const QSet<QString> &keys);
    // Whether any tablet is linked; the server tells each change. The timers stop when the
    // last link drops (the wanted keys stay); when a tablet is linked again the players are
    // read at once, as for a newly wanted key, and the timers start again.
    void setLinked(bool linked);
    // A button for the player of the current item; nothing while nothing is current.
    void media(const QString &verb);
    void musicCommand(const MusicCommand &command);

    // --- timer bodies ----------------------------------------------------------------------
    // Every 10 s while a tablet is linked and "nowPlaying" or "music" is wanted, on the
    // streaming player's change, and shortly after a command.
    void refresh();
    // Every 4 s while a tablet is linked and "music" is wanted: the music remote's watch,
    // while Music runs.
    void watchTick();

    const QSet<QString> &wanted() const { return m_wanted; }
    MusicLibrary &library() { return *m_library; }

private:
    class RemoteHost;
    struct WorkerState;

    QSet<QString> runningApps() const;
    // Worker side.
    void poll(const QSet<QString> &running, bool nowPlayingWanted);
    std::optional<QByteArray> artworkOf(const NowPlaying &item);
    void performMedia(const QString &application, const QString &verb);
    // Main side.
    void deliver(std::optional<NowPlaying> chosen, std::optional<NowPlaying> musicReading);
    void refreshAfter(std::chrono::milliseconds delay);
    void onWork(std::function<void()> body);
    QTimer *addTimer(std::chrono::milliseconds period, void (NowPlayingSource::*body)());
    // Runs each timer only while a tablet is linked and a key its body acts on is wanted.
    void followLinkAndKeys();

    NowPlayingPlatform m_platform;
    QSet<QString> m_wanted;
    bool m_linked = false;
    MusicLibrary *m_library;
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_watchTimer = nullptr;
    MainThreadHop m_hop{this};
    ArtworkDownloader m_downloader;
    std::unique_ptr<RemoteHost> m_remoteHost;
    std::unique_ptr<WorkerState> m_state;
    // Declared last, so it is destroyed first: it waits for the running body while the rest
    // still exists.
    std::unique_ptr<SerialWorker> m_worker;
};

} // namespace kest
