#pragma once

#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kest {

// One advertised service instance, as DNS-SD names it. The same instance seen
// on several network interfaces or over IPv4 and IPv6 is one instance.
struct ServiceInstance {
    QString name;
    QString type;
    QString domain;

    friend bool operator==(const ServiceInstance &a, const ServiceInstance &b)
    {
        return a.name == b.name && a.type == b.type && a.domain == b.domain;
    }
    // Found by argument-dependent lookup only, so that it hides no other qHash.
    friend size_t qHash(const ServiceInstance &s, size_t seed = 0)
    {
        return qHashMulti(seed, s.name, s.type, s.domain);
    }
};

// Where a resolved instance can be reached. An IPv6 link-local address carries
// its interface as scope.
struct ServiceAddress {
    QHostAddress host;
    quint16 port = 0;
};

// A running browse. Destroying it stops browsing; its handlers are not called
// afterwards.
class ServiceBrowser {
public:
    virtual ~ServiceBrowser() = default;

    // The instances advertised at this moment.
    virtual QSet<ServiceInstance> results() const = 0;
};

// A resolution under way. Destroying it abandons the resolution; its handler is
// not called afterwards.
class PendingResolve {
public:
    virtual ~PendingResolve() = default;
};

// DNS-SD browsing and resolving. Everything is called, and every handler runs,
// on the main thread; a handler never runs inside the call that installed it,
// and it may destroy the object it came from.
class ServiceDiscovery {
public:
    struct BrowseHandlers {
        // The complete current set, each time it changes.
        std::function<void(const QSet<ServiceInstance> &results)> resultsChanged;
        // Browsing has stopped for good (the browser or the connection to the
        // discovery daemon failed, or the daemon went away); no further results
        // follow. Called at most once.
        std::function<void()> failed;
    };
    using ResolveHandler = std::function<void(std::optional<ServiceAddress> address)>;

    virtual ~ServiceDiscovery() = default;

    // Browses `type` (such as "_example._tcp") in the default domain.
    virtual std::unique_ptr<ServiceBrowser> browse(const QString &type, BrowseHandlers handlers) = 0;

    // Looks up the address and port of `instance`, an IPv4 address when it has
    // one. The handler runs once, with none when the instance cannot be
    // resolved.
    virtual std::unique_ptr<PendingResolve> resolve(const ServiceInstance &instance,
                                                    ResolveHandler handler) = 0;
};

} // namespace kest
