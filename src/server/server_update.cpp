/*
 * Wires the update loop's finds to the server's new-version state and the notice.
 */
#include "server/server.h"

namespace kest {

void Server::updateLoop()
{
    // A second connection would handle each find twice.
    if (m_updateLoop->isRunning())
        return;
    connect(m_updateLoop.get(), &UpdateLoop::found, this, [this](const QString &version) {
        setNewVersion(version);
        Update::announce(version, *m_platform.notifier, preferences());
    });
    m_updateLoop->start();
}

} // namespace kest
