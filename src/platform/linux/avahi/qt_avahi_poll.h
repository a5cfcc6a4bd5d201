#pragma once

#include <QObject>

#include <avahi-common/watch.h>

namespace kest {

// Avahi's event-loop abstraction over the Qt event loop of the thread that
// makes it: file watches are QSocketNotifiers and timeouts are QTimers, so
// every Avahi callback runs on that thread. Avahi objects made with it must be
// freed before it is destroyed; watches and timeouts Avahi leaves behind are
// freed with it.
class QtAvahiPoll {
public:
    QtAvahiPoll();
    ~QtAvahiPoll();
    QtAvahiPoll(const QtAvahiPoll &) = delete;
    QtAvahiPoll &operator=(const QtAvahiPoll &) = delete;

    const AvahiPoll *api() const { return &poll; }

private:
    AvahiPoll poll;
    // Parent of every watch and timeout.
    QObject owner;
};

} // namespace kest
