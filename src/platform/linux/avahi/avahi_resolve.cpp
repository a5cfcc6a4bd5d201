/*
 * Looks up one service instance over IPv4 and IPv6 at once and hands back a single address, or
 * none. The client's state callback starts both resolvers; the first event of each ends its family
 * and lets decide() weigh what is known. IPv4 is preferred, and finish() lets only the first
 * outcome through to the handler.
 */
#include "platform/linux/avahi/avahi_resolve.h"

#include "platform/linux/avahi/post.h"
#include "platform/linux/avahi/qt_avahi_poll.h"

#include <QNetworkInterface>
#include <QtEndian>

namespace kest {
namespace {

std::optional<QHostAddress> hostAddress(const AvahiAddress &address, AvahiIfIndex interface)
{
    switch (address.proto) {
    case AVAHI_PROTO_INET:
        // Avahi keeps the address in network byte order and QHostAddress takes a host-order
        // number: the bytes 192, 168, 0, 5 become 0xC0A80005. The IPv6 bytes below are taken as
        // they stand.
        return QHostAddress(qFromBigEndian(address.data.ipv4.address));
    case AVAHI_PROTO_INET6: {
        QHostAddress host(address.data.ipv6.address);
        // A link-local address means nothing without its interface.
        if (host.isLinkLocal())
            host.setScopeId(QNetworkInterface::interfaceNameFromIndex(interface));
        return host;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

AvahiResolve::AvahiResolve(std::shared_ptr<QtAvahiPoll> poll, const ServiceInstance &instance,
                           ServiceDiscovery::ResolveHandler handler)
    : poll(std::move(poll)),
      name(instance.name.toUtf8()),
      type(instance.type.toUtf8()),
      domain(instance.domain.toUtf8()),
      handler(std::move(handler))
{
    // The callback may already run inside avahi_client_new. Without a daemon
    // there is nothing to wait for: the link retries later anyway.
    int error = 0;
    client = avahi_client_new(this->poll->api(), AvahiClientFlags(0), &AvahiResolve::clientChanged, this, &error);
    if (!client)
        finish(std::nullopt);
}

AvahiResolve::~AvahiResolve()
{
    // Frees the resolvers with it.
    if (client)
        avahi_client_free(client);
}

void AvahiResolve::clientChanged(AvahiClient *client, AvahiClientState state, void *self)
{
    auto *resolve = static_cast<AvahiResolve *>(self);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        // Several of these states may follow one another, and a second start would replace
        // resolvers still in use. The client comes from the argument because the member is not yet
        // set while avahi_client_new runs.
        if (!resolve->started)
            resolve->startResolvers(client);
        break;
    case AVAHI_CLIENT_FAILURE:
    case AVAHI_CLIENT_CONNECTING:
        resolve->finish(std::nullopt);
        break;
    }
}

void AvahiResolve::startResolvers(AvahiClient *client)
{
    started = true;
    ipv4.resolver = makeResolver(client, AVAHI_PROTO_INET);
    // A resolver that could not be made counts as ended, or decide() would wait for an event that
    // never comes.
    ipv4.ended = !ipv4.resolver;
    ipv6.resolver = makeResolver(client, AVAHI_PROTO_INET6);
    ipv6.ended = !ipv6.resolver;
    decide();
}

AvahiServiceResolver *AvahiResolve::makeResolver(AvahiClient *client, AvahiProtocol protocol)
{
    return avahi_service_resolver_new(client, AVAHI_IF_UNSPEC, protocol, name.constData(), type.constData(),
                                      domain.constData(), protocol, AVAHI_LOOKUP_NO_TXT, &AvahiResolve::resolved,
                                      this);
}

void AvahiResolve::resolved(AvahiServiceResolver *resolver, AvahiIfIndex interface, AvahiProtocol,
                            AvahiResolverEvent event, const char *, const char *, const char *, const char *,
                            const AvahiAddress *address, uint16_t port, AvahiStringList *, AvahiLookupResultFlags,
                            void *self)
{
    auto *resolve = static_cast<AvahiResolve *>(self);
    // Both resolvers share this callback, so the pointer tells the family. Later events of an
    // ended family are ignored.
    Family &family = resolver == resolve->ipv4.resolver ? resolve->ipv4 : resolve->ipv6;
    if (family.ended)
        return;
    family.ended = true;
    if (event == AVAHI_RESOLVER_FOUND && address)
        if (const auto host = hostAddress(*address, interface))
            family.address = ServiceAddress{*host, port};
    resolve->decide();
}

// If IPv6 answers first, nothing happens until IPv4 ends: an IPv4 address then wins, an IPv4
// failure releases the IPv6 one.
void AvahiResolve::decide()
{
    if (ipv4.address)
        finish(ipv4.address);
    else if (ipv4.ended && ipv6.address)
        finish(ipv6.address);
    else if (ipv4.ended && ipv6.ended)
        finish(std::nullopt);
}

void AvahiResolve::finish(std::optional<ServiceAddress> address)
{
    if (finished)
        return;
    finished = true;
    // The handler is moved to a local first, so it outlives this object if it destroys it.
    avahi::postTo(this, [address](AvahiResolve &resolve) {
        if (const auto handler = std::move(resolve.handler))
            handler(address);
    });
}

} // namespace kest
