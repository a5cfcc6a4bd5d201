/*
 * Polls the players on a worker and sends a record when a reading differs from the last one sent.
 * refresh notes the running applications and wanted keys on the main thread, poll reads and picks
 * on the worker, and deliver, on the main thread again, compares with current and music and sends.
 * WorkerState belongs to the worker, while m_wanted, current and music belong to the main thread;
 * the sides meet only through posted calls and m_hop. Buttons and music commands use the same
 * worker queue, so they do not overlap a poll.
 */
#include "sources/media/now_playing_source.h"

#include "platform/workspace.h"
#include "sources/media/now_playing_rules.h"
#include "sources/media/player_artwork.h"
#include "sources/media/player_readers.h"

#include <QPointer>
#include <QTimer>

namespace kest {

namespace {

const QString nowPlayingKey = QStringLiteral("nowPlaying");
const QString musicKey = QStringLiteral("music");
const QString musicBundle = QStringLiteral("com.apple.Music");
const QString browserBundle = QStringLiteral("com.google.Chrome");
const QString spotifyApp = QStringLiteral("Spotify");
const QString videoApp = QStringLiteral("YouTube");

} // namespace

// Fields read and written on the worker only.
struct NowPlayingSource::WorkerState {
    // The key of the last cover looked up, even if none was found: art then stays empty until the
    // key changes, so a missing cover is not fetched again at each poll.
    QString artKey;
    std::optional<QByteArray> art;
    // Music's cover is kept apart from the chosen item's, as Music is also reported while another
    // player is chosen.
    QString musicArtKey;
    std::optional<QByteArray> musicArt;
    // Where the streaming player's last reading said its cover lies.
    QUrl spotifyArtUrl;
    std::unique_ptr<MusicRemote> remote;
};

// The music remote's way back to the main thread.
class NowPlayingSource::RemoteHost final : public MusicRemoteHost {
public:
    explicit RemoteHost(NowPlayingSource &source) : m_source(source) {}

    void send(Message message) override
    {
        NowPlayingSource *source = &m_source;
        // Queued, so the worker does not wait for the send. The source is the context object, so a
        // call still pending when it is destroyed is discarded.
        QMetaObject::invokeMethod(source, [source, message = std::move(message)] { source->send(message); },
                                  Qt::QueuedConnection);
    }
    void refreshSoon() override
    {
        NowPlayingSource *source = &m_source;
        QMetaObject::invokeMethod(source, [source] { source->refreshAfter(source->m_platform.timings.afterMusic); },
                                  Qt::QueuedConnection);
    }
    std::optional<QByteArray> albumArt(const QString &albumID) override
    {
        MusicLibrary *library = m_source.m_library;
        // There are two layers of optional: the outer is empty when the hop gave no answer, the
        // inner when the library has no such cover, and value_or folds both into none. The worker
        // blocks here until the main thread answers, so the main thread must not wait for the
        // worker while the hop is open.
        const auto art = m_source.m_hop.call([library, albumID] {
            const auto found = library->art().constFind(albumID);
            return found == library->art().cend() ? std::optional<QByteArray>() : std::optional<QByteArray>(*found);
        });
        return art.value_or(std::nullopt);
    }
    QList<MusicTrack> albumTracks(const QString &albumID) override
    {
        MusicLibrary *library = m_source.m_library;
        // An unknown album and an unanswered hop both give an empty list.
        return m_source.m_hop.call([library, albumID] { return library->tracks().value(albumID); }).value_or(QList<MusicTrack>());
    }
    void sendAlbumsWhenLoaded() override
    {
        onLibrary([](MusicLibrary &library, const Send &send) { send(msg::MusicAlbums{library.albums()}); }, false);
    }
    void sendAlbumTracksWhenLoaded(const QString &albumID) override
    {
        onLibrary(
            [albumID](MusicLibrary &library, const Send &send) {
                send(msg::MusicTracks{QStringLiteral("album:") + albumID, library.tracks().value(albumID)});
            },
            false);
    }
    void reloadThenSendAlbums() override
    {
        onLibrary([](MusicLibrary &library, const Send &send) { send(msg::MusicAlbums{library.albums()}); }, true);
    }
    Date now() override { return m_source.m_platform.clock(); }

private:
    using Send = std::function<void(const Message &)>;

    // On the main thread: once the library has loaded (or scanned again), sends what
    // `answer` makes of it.
    void onLibrary(std::function<void(MusicLibrary &, const Send &)> answer, bool rescan)
    {
        QPointer<NowPlayingSource> source(&m_source);
        QMetaObject::invokeMethod(
            &m_source,
            [source, answer = std::move(answer), rescan] {
                if (!source)
                    return;
                // Loading may end long after this call, so the source is checked again when the
                // answer runs. The send callback is also read at that moment, not when the request
                // was made.
                MusicLibrary::Work work = [source, answer](MusicLibrary &library) {
                    if (source)
                        answer(library, source->send);
                };
                if (rescan)
                    source->library().reload(std::move(work));
                else
                    source->library().withLoaded(std::move(work));
            },
            Qt::QueuedConnection);
    }

    NowPlayingSource &m_source;
};

// Members are initialised in their declared order: m_platform comes first because the library and
// downloader are built from it. Nothing is posted to the worker here, so filling m_state from the
// main thread does not race with it. The timers are created stopped; followLinkAndKeys starts
// them.
NowPlayingSource::NowPlayingSource(NowPlayingPlatform platform, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_library(new MusicLibrary(m_platform.libraryStore(), m_platform.clock, this))
    , m_downloader(m_platform.artwork)
    , m_remoteHost(std::make_unique<RemoteHost>(*this))
    , m_state(std::make_unique<WorkerState>())
    , m_worker(std::make_unique<SerialWorker>(QStringLiteral("nowplaying")))
{
    // The runner is dereferenced without a check, so a platform must carry one, if only the
    // default.
    m_state->remote = std::make_unique<MusicRemote>(*m_platform.scripts, *m_remoteHost);
    if (m_platform.spotify)
        connect(m_platform.spotify.get(), &SpotifyPlayer::changed, this, &NowPlayingSource::refresh);
    m_refreshTimer = addTimer(m_platform.timings.refresh, &NowPlayingSource::refresh);
    m_watchTimer = addTimer(m_platform.timings.watch, &NowPlayingSource::watchTick);
}

NowPlayingSource::~NowPlayingSource()
{
    // Before the worker is waited for: a music command waiting on the main thread and a
    // poll waiting for a cover give up.
    m_hop.close();
    m_downloader.close();
    // This thread handles no events while it waits, so a body still blocked in an open hop would
    // never be answered and the two threads would wait for each other.
    m_worker.reset();
}

QTimer *NowPlayingSource::addTimer(std::chrono::milliseconds period, void (NowPlayingSource::*body)())
{
    // A child of the source: it stops with it, so no tick reaches a source that is gone.
    auto *timer = new QTimer(this);
    timer->setInterval(period);
    connect(timer, &QTimer::timeout, this, body);
    return timer;
}

void NowPlayingSource::followLinkAndKeys()
{
    // Each tick does nothing without a tablet or while its keys are not wanted; its timer
    // would still wake the process, so it runs only while both hold.
    const std::pair<QTimer *, bool> timers[] = {
        {m_refreshTimer, m_wanted.contains(nowPlayingKey) || m_wanted.contains(musicKey)},
        {m_watchTimer, m_wanted.contains(musicKey)},
    };
    for (const auto &[timer, wanted] : timers) {
        // A running timer is left alone, because start() would begin its period again and frequent
        // key changes could keep putting off the tick.
        if (!m_linked || !wanted)
            timer->stop();
        else if (!timer->isActive())
            timer->start();
    }
}

// Bodies may capture `this` unguarded, because the destructor waits for the running one before any
// member goes.
void NowPlayingSource::onWork(std::function<void()> body)
{
    m_worker->post(std::move(body));
}

// Called on the main thread only; poll gets the finished set, so the worker does not touch the
// workspace.
QSet<QString> NowPlayingSource::runningApps() const
{
    QSet<QString> running;
    if (m_platform.workspace)
        for (const RunningApp &app : m_platform.workspace->runningApps())
            if (!app.bundleID.isEmpty())
                running.insert(app.bundleID);
    return running;
}

void NowPlayingSource::setWanted(const QSet<QString> &keys)
{
    // Going from {music} to {music, nowPlaying} leaves {nowPlaying}, so the players are read at
    // once; dropping a key leaves nothing and only adjusts the timers. m_wanted must be replaced
    // before refresh, which tests it.
    const bool added = !(keys - m_wanted).isEmpty();
    m_wanted = keys;
    followLinkAndKeys();
    if (added)
        refresh();
}

void NowPlayingSource::setLinked(bool linked)
{
    if (linked == m_linked)
        return;
    m_linked = linked;
    followLinkAndKeys();
    // What was read before the last tablet left is stale by now.
    if (m_linked)
        refresh();
}

void NowPlayingSource::refresh()
{
    // Tested here as well as by the timers' start and stop, because a player's change signal or a
    // delayed refresh can arrive when no key is wanted any more.
    if (!active() || !(m_wanted.contains(nowPlayingKey) || m_wanted.contains(musicKey)))
        return;
    const bool nowPlayingWanted = m_wanted.contains(nowPlayingKey);
    onWork([this, running = runningApps(), nowPlayingWanted] { poll(running, nowPlayingWanted); });
}

void NowPlayingSource::watchTick()
{
    if (!active() || !m_wanted.contains(musicKey) || !runningApps().contains(musicBundle))
        return;
    onWork([this] { m_state->remote->watch(); });
}

void NowPlayingSource::media(const QString &verb)
{
    if (!current)
        return;
    // The application is copied at the press, so the button goes to the player that was current
    // then, even if a poll ahead in the queue changes the item.
    onWork([this, application = current->app, verb] { performMedia(application, verb); });
}

void NowPlayingSource::musicCommand(const MusicCommand &command)
{
    onWork([this, command] { m_state->remote->handle(command); });
}

void NowPlayingSource::poll(const QSet<QString> &running, bool nowPlayingWanted)
{
    ScriptRunner &scripts = *m_platform.scripts;
    WorkerState &state = *m_state;
    QList<NowPlaying> candidates;

    std::optional<NowPlaying> musicReading = running.contains(musicBundle) ? readMusic(scripts) : std::nullopt;
    // A stopped Music (empty title) is still Music's state, but nothing to show as playing.
    if (musicReading && !musicReading->title.isEmpty()) {
        // The candidate is copied before the cover is attached; if chosen, it gets its cover from
        // state.art below.
        candidates.append(*musicReading);
        const QString key = musicReading->title + musicReading->artist + musicReading->album;
        if (key != state.musicArtKey) {
            state.musicArtKey = key;
            state.musicArt = fetchArtwork(*musicReading, scripts, m_downloader, m_platform.video);
        }
        musicReading->artwork = state.musicArt;
    }

    // The other players only for the tablet's now-playing view, not for the music remote.
    if (nowPlayingWanted) {
        if (m_platform.spotify && m_platform.spotify->running()) {
            if (std::optional<MprisReading> reading = m_platform.spotify->read()) {
                candidates.append(reading->state);
                // Kept aside because artworkOf receives only the state part of the reading.
                state.spotifyArtUrl = reading->artUrl;
            }
        }
        if (running.contains(browserBundle))
            if (std::optional<NowPlaying> video = readYouTube(scripts, m_platform.video))
                candidates.append(*video);
    }

    // With Music paused and a video playing, the video wins; with both paused, Music does, because
    // it was appended first.
    std::optional<NowPlaying> chosen = chooseItem(candidates);
    if (chosen) {
        // The app is part of the key, so the same song in another player has its cover looked up
        // anew.
        const QString key = chosen->app + chosen->title + chosen->artist;
        if (key != state.artKey) {
            state.artKey = key;
            state.art = artworkOf(*chosen);
        }
        chosen->artwork = state.art;
        if (chosen->app == videoApp)
            chosen->album = QString();
    }
    // Posted even when both readings are empty, so that deliver can report that nothing plays any
    // more.
    QMetaObject::invokeMethod(
        this, [this, chosen = std::move(chosen), musicReading = std::move(musicReading)] { deliver(chosen, musicReading); },
        Qt::QueuedConnection);
}

std::optional<QByteArray> NowPlayingSource::artworkOf(const NowPlaying &item)
{
    // The address is from this same poll: a streaming item becomes a candidate only together with
    // its artUrl.
    if (item.app == spotifyApp && m_platform.spotify)
        return m_state->spotifyArtUrl.isEmpty()
            ? std::nullopt
            : artworkFromAddress(m_state->spotifyArtUrl, m_downloader, playerArtworkEdge);
    return fetchArtwork(item, *m_platform.scripts, m_downloader, m_platform.video);
}

void NowPlayingSource::performMedia(const QString &application, const QString &verb)
{
    const std::optional<QString> javaScript = application == videoApp ? videoPageJavaScript(verb) : std::nullopt;
    const MediaButton button = mediaButton(verb);
    if (javaScript)
        runInVideoTab(*m_platform.scripts, m_platform.video, *javaScript);
    else if (application == spotifyApp && m_platform.spotify)
        m_platform.spotify->press(button);
    else
        m_platform.scripts->run(playerButtonScript(application == spotifyApp ? spotifyApp : QStringLiteral("Music"), button));
    // Goes through the main thread, whose event loop runs the delay; a timer started on the worker
    // would depend on that thread having one.
    QMetaObject::invokeMethod(this, [this] { refreshAfter(m_platform.timings.afterMedia); }, Qt::QueuedConnection);
}

void NowPlayingSource::refreshAfter(std::chrono::milliseconds delay)
{
    QTimer::singleShot(delay, this, &NowPlayingSource::refresh);
}

void NowPlayingSource::deliver(std::optional<NowPlaying> chosen, std::optional<NowPlaying> musicReading)
{
    // The app is compared here because nowPlayingChanged ignores it: the same title moving from
    // Music to Spotify must still be sent. Reading current->app is sound because the first test
    // has already settled that both are present or both absent.
    const bool nowPlayingDue = chosen.has_value() != current.has_value()
        || (chosen && (chosen->app != current->app || nowPlayingChanged(chosen, current)));
    if (nowPlayingDue) {
        // Replaced only when sent, so the next playhead is measured against what the tablets have,
        // and small drifts add up instead of being lost.
        current = chosen;
        send(msg::NowPlaying{chosen});
    }
    if (nowPlayingChanged(musicReading, music)) {
        music = musicReading;
        send(msg::MusicApp{musicReading});
    }
}

} // namespace kest
