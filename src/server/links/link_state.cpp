#include "server/server.h"

#include "protocol/wire.h"
#include "server/links/link_retries.h"
#include "sources/controls/controls.h"
#include "sources/extras/extras_source.h"
#include "sources/media/now_playing_source.h"
#include "sources/status/sampler.h"

// What happens when a link's connection changes state: a ready link gets the whole
// picture, a failed one is dropped and tried again later.

namespace kest {

void Server::linkStateChanged(const Endpoint &endpoint, Wire *link, ConnectionState state)
{
    // A link that was replaced or removed changes nothing, not even the count.
    if (!isCurrentLink(endpoint, link))
        return;
    switch (state) {
    case ConnectionState::ready:
        link->wasReady = true;
        setPairFailed(false);
        refreshApps();
        sendReadySnapshot(*link);
        // After this handler, the recount included.
        QMetaObject::invokeMethod(this, &Server::linkReadyPushes, Qt::QueuedConnection);
        break;
    case ConnectionState::waiting:
    case ConnectionState::failed:
    case ConnectionState::cancelled: {
        // A link that never became ready is taken for a wrong pairing code.
        const bool wasReady = link->wasReady;
        if (!wasReady)
            setPairFailed(true);
        dropLink(endpoint);
        m_linkRetries->plan(endpoint, wasReady ? m_linkTimings.retryAfterReady : m_linkTimings.retryNeverReady,
                            !wasReady);
        break;
    }
    case ConnectionState::setup:
    case ConnectionState::preparing:
        break;
    }
    recountClients();
}

// The first picture of the Mac, on this link alone and in this order. Lists nothing has
// filled yet go out empty; the wallpaper only once one was rendered.
void Server::sendReadySnapshot(Wire &link)
{
    link.send(msg::AppList{apps()});
    link.send(usageMessage());
    link.send(runningAppsMessage());
    link.send(msg::Status{sampler().sample()});
    link.send(msg::Storage{sampler().volumes()});
    link.send(msg::Batteries{sampler().batteries()});
    link.send(msg::Calendar{calendar()});
    setControls(readControlState(controlBackends()));
    link.send(msg::Controls{controls()});
    link.send(msg::Desktop{desktop()});
    link.send(msg::Bookmarks{bookmarks()});
    link.send(bookmarkSourceMessage());
    if (wallpaper())
        link.send(msg::Wallpaper{*wallpaper()});
}

void Server::sourcesFollowLinks()
{
    const bool linked = clients() > 0;
    extrasSource().setLinked(linked);
    nowPlaying().setLinked(linked);
}

// What every ready link gets again when one more becomes ready.
void Server::linkReadyPushes()
{
    extrasSource().resendAll();
    nowPlaying().send(msg::NowPlaying{nowPlaying().current});
    nowPlaying().send(msg::MusicApp{nowPlaying().music});
}

} // namespace kest
