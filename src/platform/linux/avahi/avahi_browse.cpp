#include "platform/linux/avahi/avahi_browse.h"

#include "platform/linux/avahi/post.h"
#include "platform/linux/avahi/qt_avahi_poll.h"

namespace kest {

AvahiBrowse::AvahiBrowse(std::shared_ptr<QtAvahiPoll> poll, const QString &type,
                         ServiceDiscovery::BrowseHandlers handlers)
    : poll(std::move(poll)), type(type.toUtf8()), handlers(std::move(handlers))
{
    // Without a daemon the client waits for one instead of failing, so a
    // helper started before the daemon finds tablets once it is up. The
    // callback may already run inside avahi_client_new.
    int error = 0;
    client = avahi_client_new(this->poll->api(), AVAHI_CLIENT_NO_FAIL, &AvahiBrowse::clientChanged, this,
                              &error);
    if (!client)
        fail();
}

AvahiBrowse::~AvahiBrowse()
{
    // Frees the browser with it.
    if (client)
        avahi_client_free(client);
}

QSet<ServiceInstance> AvahiBrowse::results() const
{
    QSet<ServiceInstance> instances;
    for (auto it = sightings.cbegin(); it != sightings.cend(); ++it)
        instances.insert(it.key());
    return instances;
}

void AvahiBrowse::clientChanged(AvahiClient *client, AvahiClientState state, void *self)
{
    auto *browse = static_cast<AvahiBrowse *>(self);
    if (browse->stopped)
        return;
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        browse->daemonSeen = true;
        if (!browse->browser)
            browse->startBrowser(client);
        break;
    case AVAHI_CLIENT_CONNECTING:
        // Waiting for a daemon is fine at first; once one was there, this
        // means it went away and took the browser with it.
        if (browse->daemonSeen)
            browse->fail();
        break;
    case AVAHI_CLIENT_FAILURE:
        browse->fail();
        break;
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        browse->daemonSeen = true;
        break;
    }
}

void AvahiBrowse::startBrowser(AvahiClient *client)
{
    browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.constData(), nullptr,
                                        AvahiLookupFlags(0), &AvahiBrowse::browserEvent, this);
    if (!browser)
        fail();
}

void AvahiBrowse::browserEvent(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol,
                               AvahiBrowserEvent event, const char *name, const char *type, const char *domain,
                               AvahiLookupResultFlags, void *self)
{
    auto *browse = static_cast<AvahiBrowse *>(self);
    if (browse->stopped)
        return;
    switch (event) {
    case AVAHI_BROWSER_NEW:
    case AVAHI_BROWSER_REMOVE: {
        const ServiceInstance instance{QString::fromUtf8(name), QString::fromUtf8(type),
                                       QString::fromUtf8(domain)};
        const std::pair<int, int> where{interface, protocol};
        if (event == AVAHI_BROWSER_NEW) {
            browse->sightings[instance].insert(where);
        } else if (auto it = browse->sightings.find(instance); it != browse->sightings.end()) {
            it->remove(where);
            if (it->isEmpty())
                browse->sightings.erase(it);
        }
        browse->scheduleReport();
        break;
    }
    case AVAHI_BROWSER_FAILURE:
        browse->fail();
        break;
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
    case AVAHI_BROWSER_ALL_FOR_NOW:
        break;
    }
}

void AvahiBrowse::fail()
{
    if (stopped)
        return;
    stopped = true;
    sightings.clear();
    avahi::postTo(this, [](AvahiBrowse &browse) {
        // A copy: the handler may destroy the browse, and itself with it.
        if (const auto failed = browse.handlers.failed)
            failed();
    });
}

void AvahiBrowse::scheduleReport()
{
    // Several events in a row (an instance on many interfaces) give one report.
    if (reportPending)
        return;
    reportPending = true;
    avahi::postTo(this, [](AvahiBrowse &browse) { browse.report(); });
}

void AvahiBrowse::report()
{
    reportPending = false;
    if (stopped)
        return;
    QSet<ServiceInstance> current = results();
    if (current == reported)
        return;
    reported = current;
    if (const auto resultsChanged = handlers.resultsChanged)
        resultsChanged(current);
}

} // namespace kest
