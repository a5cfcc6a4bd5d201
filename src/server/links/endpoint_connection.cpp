/*
 * Stands in for a connection whose address is not known yet. Until resolution finishes, the state
 * handler, a receive and any writes are stored here; resolved() then opens the inner connection
 * and passes them on, and later calls go straight to it. If no inner connection comes about, end()
 * reports the final state once and discards what was stored.
 */
#include "server/links/endpoint_connection.h"

namespace kest {

EndpointConnection::EndpointConnection(std::shared_ptr<ServiceDiscovery> discovery, ServiceInstance instance,
                                       Opener open)
    : discovery(std::move(discovery)), instance(std::move(instance)), open(std::move(open))
{
}

EndpointConnection::~EndpointConnection() = default;

void EndpointConnection::setStateHandler(StateHandler handler)
{
    if (inner)
        inner->setStateHandler(std::move(handler));
    else
        stateHandler = std::move(handler);
}

void EndpointConnection::start()
{
    // A cancel before the start sets `ended`, so a later start does nothing.
    if (started || ended)
        return;
    started = true;
    if (stateHandler)
        stateHandler(ConnectionState::preparing, {});
    resolution = discovery->resolve(instance, [this](std::optional<ServiceAddress> address) {
        resolved(std::move(address));
    });
}

void EndpointConnection::resolved(std::optional<ServiceAddress> address)
{
    resolution.reset();
    if (ended)
        return;
    // An opener that returns null ends the same way as a missing address.
    inner = address ? open(*address) : nullptr;
    if (!inner) {
        end(ConnectionState::failed, QStringLiteral("the tablet's address could not be resolved"));
        return;
    }
    // Handed over before the start so no state of the inner connection is missed; from here on it
    // reports to the link directly.
    inner->setStateHandler(std::exchange(stateHandler, {}));
    inner->start();
    if (pendingReceive) {
        auto [maximumBytes, handler] = std::move(*pendingReceive);
        pendingReceive.reset();
        inner->receive(maximumBytes, std::move(handler));
    }
    // Writes go out in the order they were asked for.
    for (auto &[make, heldBytes] : pendingWrites)
        inner->write(std::move(make), heldBytes);
    pendingWrites.clear();
}

void EndpointConnection::receive(qsizetype maximumBytes, ReceiveHandler handler)
{
    if (inner)
        inner->receive(maximumBytes, std::move(handler));
    else if (!ended)
        pendingReceive.emplace(maximumBytes, std::move(handler));
}

void EndpointConnection::write(ByteMaker make, qint64 heldBytes)
{
    if (inner)
        inner->write(std::move(make), heldBytes);
    else if (!ended)
        pendingWrites.append({std::move(make), heldBytes});
}

void EndpointConnection::cancel()
{
    if (inner)
        inner->cancel();
    else
        end(ConnectionState::cancelled, {});
}

void EndpointConnection::end(ConnectionState state, const QString &error)
{
    if (ended)
        return;
    ended = true;
    resolution.reset();
    pendingReceive.reset();
    pendingWrites.clear();
    // Everything is cleared and the handler taken out before it is called, so a cancel made from
    // inside it finds `ended` set and returns.
    if (const StateHandler handler = std::exchange(stateHandler, {}))
        handler(state, error);
}

} // namespace kest
