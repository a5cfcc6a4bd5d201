#include "server/server.h"

#include "platform/service_discovery.h"
#include "protocol/model/envelope.h"
#include "protocol/wire.h"
#include "server/apps/apps_feature.h"
#include "server/dispatch/dispatch_limits.h"
#include "server/files/desktop_item.h"
#include "server/links/link_retries.h"

#include "nas/nas_source.h"
#include "platform/keychain_queue.h"
#include "sources/bookmarks/bookmark_reader.h"
#include "sources/extras/extras_source.h"
#include "sources/media/now_playing_source.h"
#include "sources/status/sampler.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

#include <utility>

namespace kest {

namespace {

ExtrasPlatform extrasPlatformOf(const ServerPlatform &platform)
{
    ExtrasPlatform extras = platform.extras;
    extras.preferences = platform.preferences;
    extras.workspace = platform.workspace;
    extras.clock = platform.clock;
    extras.folders = platform.files.folders;
    extras.itemIcon = [files = platform.files](const QString &path, const QString &name, const QString &kind) {
        return makeDesktopItem(path, name, kind, files).icon;
    };
    return extras;
}

NowPlayingPlatform nowPlayingPlatformOf(const ServerPlatform &platform)
{
    NowPlayingPlatform nowPlaying = platform.nowPlaying;
    nowPlaying.workspace = platform.workspace;
    nowPlaying.clock = platform.clock;
    return nowPlaying;
}

} // namespace

Server::Server(ServerPlatform platform, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_keychain(std::make_unique<KeychainQueue>(m_platform.secrets, m_platform.log))
    , m_sampler(std::make_unique<Sampler>(m_platform.sampler))
    , m_extrasSource(new ExtrasSource(extrasPlatformOf(m_platform), this))
    , m_nas(new NASSource(NASSetup{m_platform.preferences, m_platform.secrets, m_platform.log, m_platform.notifier}, this))
    , m_nowPlaying(new NowPlayingSource(nowPlayingPlatformOf(m_platform), this))
    , m_bookmarkBrowser(m_platform.bookmarks->bookmarkBrowser())
{
    // The stored key comes back later, once the keychain has answered; only its lookup starts here.
    loadStoredPairingKey();
    m_linkRetries = std::make_unique<LinkRetries>([this](const Endpoint &) { retryLinks(); });
    m_utilityPool.setThreadPriority(QThread::LowPriority);
    // The sidebar rebuild every 30 s and the bookmark read every minute would otherwise meet
    // a thread that has just expired (after 30 s idle) and start a new one each time.
    m_utilityPool.setExpiryTimeout(-1);
    m_thumbnailPool.setMaxThreadCount(dispatch::thumbnailThreads);
    m_controlFollowUp = dispatch::controlFollowUp;
    // Only a linked tablet reads the NAS's load figures.
    connect(this, &Server::clientsChanged, m_nas, [this] { m_nas->setTabletLinked(clients() > 0); });
    setUpApps();
}

Server::~Server()
{
    // Jobs not yet started are dropped rather than waited for; the running ones are joined.
    m_thumbnailPool.clear();
    m_userInitiatedPool.clear();
    m_utilityPool.clear();
    qDeleteAll(std::exchange(m_timers, {}));
}

namespace {

Server *sharedServer = nullptr;
bool sharedServerEnded = false;

} // namespace

Server &Server::shared()
{
    // Made and started once, on the main thread, and kept until endShared().
    Q_ASSERT(!sharedServerEnded);
    if (!sharedServer) {
        sharedServer = new Server(linuxServerPlatform());
        sharedServer->start();
    }
    return *sharedServer;
}

void Server::endShared()
{
    sharedServerEnded = true;
    delete std::exchange(sharedServer, nullptr);
}

ControlState Server::initialControls()
{
    ControlState state;
    state.canLock = false;
    state.canSleepDisplay = false;
    state.canFocus = false;
    state.canOpenApps = true;
    return state;
}

void Server::insertTransfer(const QString &id, Transfer t)
{
    m_transfers.insert(id, std::move(t));
    emit transfersChanged();
}

void Server::removeTransfer(const QString &id)
{
    m_transfers.remove(id);
    emit transfersChanged();
}

void Server::insertLink(const Endpoint &endpoint, Wire *wire)
{
    m_links.insert(endpoint, wire);
    emit linksChanged();
}

void Server::removeLink(const Endpoint &endpoint)
{
    m_links.remove(endpoint);
    emit linksChanged();
}

void Server::setHeard(const Endpoint &endpoint, Date when)
{
    m_heard.insert(endpoint, when);
    emit heardChanged();
}

void Server::setBrowser(std::unique_ptr<ServiceBrowser> v)
{
    m_browser = std::move(v);
    emit browserChanged();
}

void Server::broadcast(const Message &message)
{
    // Encoded once, when the first ready link is found, and shared by all of them.
    std::optional<std::optional<QByteArray>> line;
    for (Wire *wire : std::as_const(m_links)) {
        // A link whose connection is ready but whose snapshot the main thread has not
        // sent yet waits for it: the snapshot is always the first thing a tablet reads.
        if (!wire || !wire->wasReady || !wire->isReadyNow())
            continue;
        if (!line)
            line = encodeEnvelopeLine(message);
        if (!*line)
            return;
        wire->sendLine(**line);
    }
}

void Server::appendTimer(QTimer *timer)
{
    m_timers.append(timer);
    emit timersChanged();
}

std::function<void(const Message &)> Server::sourceSend()
{
    return [self = QPointer<Server>(this)](const Message &m) {
        if (self)
            self->broadcast(m);
    };
}

std::function<bool()> Server::sourceActive()
{
    return [self = QPointer<Server>(this)] { return self && self->clients() > 0; };
}

std::function<std::optional<NASInfo>()> Server::sourceNasInfo()
{
    return [self = QPointer<Server>(this)]() -> std::optional<NASInfo> {
        if (!self)
            return std::nullopt;
        return self->nas().info();
    };
}

} // namespace kest
