#pragma once

#include "platform/service_discovery.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>

#include <memory>
#include <utility>

namespace kest {

class QtAvahiPoll;

// One browse of a service type, on its own connection to the Avahi daemon.
// Avahi reports an instance once per interface and protocol; here each
// instance counts once, for as long as it is seen on at least one of them.
class AvahiBrowse final : public QObject, public ServiceBrowser {
public:
    AvahiBrowse(std::shared_ptr<QtAvahiPoll> poll, const QString &type,
                ServiceDiscovery::BrowseHandlers handlers);
    ~AvahiBrowse() override;

    QSet<ServiceInstance> results() const override;

private:
    static void clientChanged(AvahiClient *client, AvahiClientState state, void *self);
    static void browserEvent(AvahiServiceBrowser *browser, AvahiIfIndex interface, AvahiProtocol protocol,
                             AvahiBrowserEvent event, const char *name, const char *type,
                             const char *domain, AvahiLookupResultFlags flags, void *self);
    void startBrowser(AvahiClient *client);
    void fail();
    void scheduleReport();
    void report();

    // Declared first, so that it is released last.
    const std::shared_ptr<QtAvahiPoll> poll;
    const QByteArray type;
    const ServiceDiscovery::BrowseHandlers handlers;
    AvahiClient *client = nullptr;
    AvahiServiceBrowser *browser = nullptr;
    // Each instance with the (interface, protocol) pairs it is seen on.
    QHash<ServiceInstance, QSet<std::pair<int, int>>> sightings;
    QSet<ServiceInstance> reported;
    bool daemonSeen = false;
    bool stopped = false;
    bool reportPending = false;
};

} // namespace kest
