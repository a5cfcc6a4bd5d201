#pragma once

#include "platform/service_discovery.h"

#include <QHash>
#include <QList>

#include <memory>

namespace kest {

// DNS-SD in memory. What a test advertises or withdraws reaches every live
// browser of that type from the event loop, as a complete set, like the real
// one; resolving gives the address advertised with the instance.
class FakeServiceDiscovery final : public ServiceDiscovery {
public:
    FakeServiceDiscovery();
    ~FakeServiceDiscovery() override;

    // `address` none: advertised but not resolvable.
    void advertise(const ServiceInstance &instance, std::optional<ServiceAddress> address);
    void withdraw(const ServiceInstance &instance);
    // Every live browser fails, as when the discovery daemon goes away.
    void failBrowsers();

    int browsesStarted() const;
    int liveBrowsers() const;
    // Every instance asked for, in order.
    QList<ServiceInstance> resolutions() const;

    std::unique_ptr<ServiceBrowser> browse(const QString &type, BrowseHandlers handlers) override;
    std::unique_ptr<PendingResolve> resolve(const ServiceInstance &instance, ResolveHandler handler) override;

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace kest
