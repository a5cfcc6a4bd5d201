#pragma once

#include "platform/service_discovery.h"

#include <memory>

namespace kest {

class QtAvahiPoll;

// DNS-SD through the Avahi daemon, on the Qt event loop of the thread that
// makes it (the main thread). Each browse and each resolution has its own
// connection to the daemon. A browse waits for a daemon that is not running
// yet; once it has run, the daemon going away fails the browse.
class AvahiServiceDiscovery final : public ServiceDiscovery {
public:
    AvahiServiceDiscovery();
    ~AvahiServiceDiscovery() override;

    std::unique_ptr<ServiceBrowser> browse(const QString &type, BrowseHandlers handlers) override;
    std::unique_ptr<PendingResolve> resolve(const ServiceInstance &instance, ResolveHandler handler) override;

private:
    // Shared with every browse and resolution, which may outlive this object.
    std::shared_ptr<QtAvahiPoll> poll;
};

} // namespace kest
