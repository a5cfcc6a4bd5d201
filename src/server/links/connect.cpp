/*
 * Makes the link to one endpoint and wires its callbacks to the server. Without a pairing key or
 * discovery nothing happens. The TLS connection is made by a callback that EndpointConnection
 * calls once it has an address, with the parameters derived here from the current key.
 */
#include "server/server.h"

#include "protocol/pairing.h"
#include "protocol/ssl_connection.h"
#include "protocol/wire.h"
#include "server/links/endpoint_connection.h"

#include <QPointer>

namespace kest {

void Server::connect(const Endpoint &endpoint)
{
    if (!pairingKey() || !m_platform.discovery)
        return;
    // A link is never reused: whatever was there goes first.
    if (links().contains(endpoint))
        dropLink(endpoint);

    const TlsParameters parameters = Pairing::tlsParameters(*pairingKey());
    auto connection = std::make_shared<EndpointConnection>(
        m_platform.discovery, endpoint, [parameters](const ServiceAddress &address) -> std::shared_ptr<Connection> {
            return std::make_shared<SslConnection>(address.host.toString(), address.port, parameters);
        });
    auto *wire = new Wire(std::move(connection), this);
    insertLink(endpoint, wire);
    // Counts as heard from now on; pruneLinks takes an endpoint with no entry as silent since the
    // distant past and would drop the new link.
    setHeard(endpoint, now());

    // Each callback holds the server and the link weakly and the endpoint by value.
    const QPointer<Server> self(this);
    const QPointer<Wire> link(wire);
    wire->onState = [self, link, endpoint](ConnectionState state, const QString &) {
        if (self && link)
            self->linkStateChanged(endpoint, link, state);
    };
    wire->onMismatch = [self, link, endpoint](qint64 version) {
        if (self && link)
            self->versionMismatch(endpoint, link, version);
    };
    wire->onMessage = [self, link, endpoint](const Message &message) {
        if (self && link)
            self->handle(endpoint, link, message);
    };
    // Last, since starting can report a state at once: the callbacks must be set and the link
    // already in the table, or linkStateChanged would ignore it.
    wire->start();
}

} // namespace kest
