#include "platform/mount_watcher.h"
#include "server/files/sidebar.h"
#include "server/server.h"
#include "sources/status/sampler.h"


// The sidebar's life on the server: rebuilt off the main thread, stored and pushed on it.

namespace kest {

void Server::refreshDesktop()
{
    // The job copies the services and touches nothing of the server. The server's queue is
    // destroyed before the server and waits for running jobs, so `server` is valid when the
    // job posts; a posted call dies with the server, so nothing runs once it is gone.
    Server *server = this;
    m_utilityPool.start([services = m_platform.files, server] {
        QList<DesktopItem> items = listDesktopItems(services);
        QMetaObject::invokeMethod(
            server,
            [server, items = std::move(items)]() mutable {
                // Rebuilds may overlap; each result is applied as it arrives, and an equal
                // list is neither stored again nor sent.
                if (server->desktop() == items)
                    return;
                server->setDesktop(items);
                server->broadcast(msg::Desktop{std::move(items)});
            },
            Qt::QueuedConnection);
    });
}

void Server::volumesChanged()
{
    broadcast(msg::Storage{sampler().volumes()});
    refreshDesktop();
}

void Server::observeVolumes()
{
    // One notice covers mounts and unmounts alike.
    if (m_platform.mounts)
        connect(m_platform.mounts.get(), &MountWatcher::mountsChanged, this, &Server::volumesChanged);
}

} // namespace kest
