/*
 * Plays service discovery from one shared State: the fake changes what is advertised, and each
 * browser works out its own set from it. Handlers are posted to the event loop, not called from
 * within advertise(), withdraw() or failBrowsers(), so a test must let the loop run before it sees
 * their effect. Browsers share ownership of State and so may outlive the fake that made them.
 */
#include "fakes/fake_service_discovery.h"
#include "platform/linux/avahi/post.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace kest {
namespace {

using avahi::postTo;

class FakeBrowser;

} // namespace

// `browsers` holds plain pointers that own nothing; each browser adds itself when constructed and
// takes itself out when destroyed.
struct FakeServiceDiscovery::State {
    QHash<ServiceInstance, std::optional<ServiceAddress>> advertised;
    QList<FakeBrowser *> browsers;
    QList<ServiceInstance> resolutions;
    int browsesStarted = 0;
};

namespace {

class FakeBrowser final : public QObject, public ServiceBrowser {
public:
    FakeBrowser(std::shared_ptr<FakeServiceDiscovery::State> state, QString type,
                ServiceDiscovery::BrowseHandlers handlers)
        : state(std::move(state)), type(std::move(type)), handlers(std::move(handlers))
    {
        // The parameter of the same name has been moved from by now, hence `this->`.
        this->state->browsers.append(this);
        changed();
    }
    ~FakeBrowser() override { state->browsers.removeOne(this); }

    QSet<ServiceInstance> results() const override
    {
        QSet<ServiceInstance> found;
        if (stopped)
            return found;
        for (auto it = state->advertised.cbegin(); it != state->advertised.cend(); ++it)
            if (it.key().type == type)
                found.insert(it.key());
        return found;
    }

    // The set is computed when the posted call runs, so an instance advertised and withdrawn
    // before that causes no report. A new browser that finds nothing stays silent too, as
    // `reported` starts empty.
    void changed()
    {
        postTo(this, [](FakeBrowser &browser) {
            const auto now = browser.results();
            if (browser.stopped || now == browser.reported)
                return;
            browser.reported = now;
            // Called through a local copy, with `reported` already updated, so the handler may
            // destroy the browser.
            if (const auto resultsChanged = browser.handlers.resultsChanged)
                resultsChanged(now);
        });
    }

    void fail()
    {
        if (stopped)
            return;
        // Takes effect at once: results() turns empty and updates already posted are dropped,
        // while the failure itself is reported from the loop. A second fail() does nothing.
        stopped = true;
        postTo(this, [](FakeBrowser &browser) {
            if (const auto failed = browser.handlers.failed)
                failed();
        });
    }

private:
    const std::shared_ptr<FakeServiceDiscovery::State> state;
    const QString type;
    const ServiceDiscovery::BrowseHandlers handlers;
    QSet<ServiceInstance> reported;
    bool stopped = false;
};

class FakeResolve final : public QObject, public PendingResolve {
public:
    FakeResolve(std::optional<ServiceAddress> address, ServiceDiscovery::ResolveHandler handler)
    {
        postTo(this, [address, handler = std::move(handler)](FakeResolve &) { handler(address); });
    }
};

} // namespace

FakeServiceDiscovery::FakeServiceDiscovery() : state(std::make_shared<State>()) {}

FakeServiceDiscovery::~FakeServiceDiscovery() = default;

// Browsers compare instances only, so advertising one again with another address changes later
// resolves but triggers no report.
void FakeServiceDiscovery::advertise(const ServiceInstance &instance, std::optional<ServiceAddress> address)
{
    state->advertised.insert(instance, address);
    for (FakeBrowser *browser : std::as_const(state->browsers))
        browser->changed();
}

void FakeServiceDiscovery::withdraw(const ServiceInstance &instance)
{
    state->advertised.remove(instance);
    for (FakeBrowser *browser : std::as_const(state->browsers))
        browser->changed();
}

void FakeServiceDiscovery::failBrowsers()
{
    for (FakeBrowser *browser : std::as_const(state->browsers))
        browser->fail();
}

int FakeServiceDiscovery::browsesStarted() const
{
    return state->browsesStarted;
}

// Counts browsers not yet destroyed, including those that have failed.
int FakeServiceDiscovery::liveBrowsers() const
{
    return int(state->browsers.size());
}

QList<ServiceInstance> FakeServiceDiscovery::resolutions() const
{
    return state->resolutions;
}

std::unique_ptr<ServiceBrowser> FakeServiceDiscovery::browse(const QString &type, BrowseHandlers handlers)
{
    ++state->browsesStarted;
    return std::make_unique<FakeBrowser>(state, type, std::move(handlers));
}

std::unique_ptr<PendingResolve> FakeServiceDiscovery::resolve(const ServiceInstance &instance,
                                                              ResolveHandler handler)
{
    state->resolutions.append(instance);
    // The address is fixed at this call; a later withdraw() does not alter the answer. An instance
    // that is not advertised gives none, just like one advertised without an address.
    return std::make_unique<FakeResolve>(state->advertised.value(instance), std::move(handler));
}

} // namespace kest
