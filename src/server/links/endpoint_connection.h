#pragma once

#include "platform/service_discovery.h"
#include "protocol/connection.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace kest {

// A link's connection to a discovered tablet. Starting it first resolves the
// tablet's advertised name, then opens the real connection to the address
// found; until then what the link asks of it is kept and handed on. A tablet
// that cannot be resolved fails the connection, like one that cannot be
// reached. Every call and the resolution run on the owner's (main) thread.
class EndpointConnection final : public Connection {
public:
    using Opener = std::function<std::shared_ptr<Connection>(const ServiceAddress &address)>;

    EndpointConnection(std::shared_ptr<ServiceDiscovery> discovery, ServiceInstance instance, Opener open);
    ~EndpointConnection() override;

    void setStateHandler(StateHandler handler) override;
    void start() override;
    void receive(qsizetype maximumBytes, ReceiveHandler handler) override;
    void write(ByteMaker make, qint64 heldBytes) override;
    void cancel() override;

private:
    void resolved(std::optional<ServiceAddress> address);
    void end(ConnectionState state, const QString &error);

    const std::shared_ptr<ServiceDiscovery> discovery;
    const ServiceInstance instance;
    const Opener open;
    StateHandler stateHandler;
    std::optional<std::pair<qsizetype, ReceiveHandler>> pendingReceive;
    QList<std::pair<ByteMaker, qint64>> pendingWrites;
    std::unique_ptr<PendingResolve> resolution;
    std::shared_ptr<Connection> inner;
    bool started = false;
    bool ended = false;
};

} // namespace kest
