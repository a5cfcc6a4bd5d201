/*
 * Creates one Qt-backed Avahi poll and passes it by shared pointer into a new browse or resolution
 * object for each request. The caller owns the object it gets back, and the handlers are moved
 * into that object.
 */
#include "platform/linux/avahi/avahi_service_discovery.h"

#include "platform/linux/avahi/avahi_browse.h"
#include "platform/linux/avahi/avahi_resolve.h"
#include "platform/linux/avahi/qt_avahi_poll.h"

namespace kest {

AvahiServiceDiscovery::AvahiServiceDiscovery() : poll(std::make_shared<QtAvahiPoll>()) {}

AvahiServiceDiscovery::~AvahiServiceDiscovery() = default;

std::unique_ptr<ServiceBrowser> AvahiServiceDiscovery::browse(const QString &type, BrowseHandlers handlers)
{
    return std::make_unique<AvahiBrowse>(poll, type, std::move(handlers));
}

std::unique_ptr<PendingResolve> AvahiServiceDiscovery::resolve(const ServiceInstance &instance,
                                                               ResolveHandler handler)
{
    return std::make_unique<AvahiResolve>(poll, instance, std::move(handler));
}

} // namespace kest
