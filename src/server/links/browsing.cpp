/*
 * Keeps the link table in step with what discovery reports. Each change in the browse results
 * reaches reconcileLinks, which drops links to vanished endpoints and connects new ones;
 * retryLinks and other server code run the same pass over the browser's current results. When
 * browsing fails, the browser is cleared and browsing is started again after a wait, with the
 * table left alone.
 */
#include "server/server.h"

#include "platform/service_discovery.h"
#include "protocol/wire.h"
#include "server/links/link_retries.h"
#include "server/weak_owner.h"

#include <QPointer>

// Discovery and the link table: one link per advertised tablet.

namespace kest {

void Server::startBrowsing()
{
    if (!m_platform.discovery)
        return;
    ServiceDiscovery::BrowseHandlers handlers;
    handlers.resultsChanged = [self = QPointer<Server>(this)](const QSet<Endpoint> &results) {
        if (self)
            self->reconcileLinks(results);
    };
    // Links already made stay; discovery itself starts again a moment later.
    handlers.failed = [self = QPointer<Server>(this)] {
        if (!self)
            return;
        self->setBrowser(nullptr);
        weakOwnerCall(self->m_linkTimings.browseAgain, self.data(), &Server::startBrowsing);
    };
    setBrowser(m_platform.discovery->browse(QString::fromLatin1(tabletServiceType), std::move(handlers)));
}

void Server::reconcileLinks(const QSet<Endpoint> &results)
{
    // A copy of the keys, because dropLink removes entries from the table while this loop runs.
    const QList<Endpoint> linked = links().keys();
    for (const Endpoint &endpoint : linked)
        if (!results.contains(endpoint))
            dropLink(endpoint);
    recountClients();
    m_linkRetries->keepOnly(results);
    // A planned retry alone does not stop a connection here, only one that is held back does.
    for (const Endpoint &endpoint : results)
        if (!links().contains(endpoint) && !m_linkRetries->heldBack(endpoint))
            connect(endpoint);
}

void Server::retryLinks()
{
    if (browser())
        reconcileLinks(browser()->results());
}

bool Server::isCurrentLink(const Endpoint &endpoint, const Wire *link) const
{
    // The null check matters: value() gives null for an endpoint without a link, which would
    // otherwise match a null link.
    return link && links().value(endpoint) == link;
}

void Server::dropLink(const Endpoint &endpoint)
{
    Wire *wire = links().value(endpoint);
    // Out of the table before the cancel, so a state change reported by it no longer counts as the
    // current link's and plans no retry.
    removeLink(endpoint);
    if (wire) {
        wire->cancel();
        // Later, not now: one of its own callbacks may be running.
        wire->deleteLater();
    }
}

void Server::recountClients()
{
    qint64 ready = 0;
    for (const Wire *wire : links())
        if (wire && wire->isReadyNow())
            ++ready;
    setClients(ready);
}

Date Server::now() const
{
    return m_platform.clock ? m_platform.clock() : Date::now();
}

} // namespace kest
