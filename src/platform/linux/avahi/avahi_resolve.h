#pragma once

#include "platform/service_discovery.h"

#include <QByteArray>
#include <QObject>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>

#include <memory>

namespace kest {

class QtAvahiPoll;

// One resolution, on its own connection to the Avahi daemon. It asks for the
// IPv4 address over IPv4 and for the IPv6 address over IPv6 at once, and takes
// the IPv6 answer only when the IPv4 one has failed.
class AvahiResolve final : public QObject, public PendingResolve {
public:
    AvahiResolve(std::shared_ptr<QtAvahiPoll> poll, const ServiceInstance &instance,
                 ServiceDiscovery::ResolveHandler handler);
    ~AvahiResolve() override;

private:
    struct Family {
        AvahiServiceResolver *resolver = nullptr;
        bool ended = false;
        std::optional<ServiceAddress> address;
    };

    static void clientChanged(AvahiClient *client, AvahiClientState state, void *self);
    static void resolved(AvahiServiceResolver *resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiResolverEvent event, const char *name, const char *type, const char *domain,
                         const char *hostName, const AvahiAddress *address, uint16_t port,
                         AvahiStringList *txt, AvahiLookupResultFlags flags, void *self);
    void startResolvers(AvahiClient *client);
    AvahiServiceResolver *makeResolver(AvahiClient *client, AvahiProtocol protocol);
    void decide();
    void finish(std::optional<ServiceAddress> address);

    // Declared first, so that it is released last.
    const std::shared_ptr<QtAvahiPoll> poll;
    const QByteArray name;
    const QByteArray type;
    const QByteArray domain;
    ServiceDiscovery::ResolveHandler handler;
    AvahiClient *client = nullptr;
    Family ipv4;
    Family ipv6;
    bool started = false;
    bool finished = false;
};

} // namespace kest
