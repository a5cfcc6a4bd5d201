#pragma once

#include "server/endpoint.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>

class QTimer;

namespace kest {

// The attempts to come of endpoints whose link failed, at most one pending per endpoint.
// An endpoint whose link never became ready (a wrong pairing code, or a port not open yet)
// is also held back until its attempt is due: were a browse change in between to connect it,
// that attempt would fail too and start a further cycle of its own, one more each time.
class LinkRetries {
public:
    // `due` runs on the main thread when an endpoint's attempt is due, the endpoint no
    // longer pending or held back.
    explicit LinkRetries(std::function<void(const Endpoint &)> due);
    LinkRetries(const LinkRetries &) = delete;
    LinkRetries &operator=(const LinkRetries &) = delete;

    // Plans the endpoint's next attempt after `wait`, unless one is pending already (which
    // then is only held back too when asked).
    void plan(const Endpoint &endpoint, std::chrono::milliseconds wait, bool holdBack);
    // Whether a reconciliation leaves the endpoint alone until its attempt is due.
    bool heldBack(const Endpoint &endpoint) const;
    // Forgets the pending attempts of the endpoints no longer advertised: one that comes back
    // is connected at once.
    void keepOnly(const QSet<Endpoint> &advertised);
    // Forgets every pending attempt (a new pairing code starts over).
    void clear();

private:
    struct Pending {
        QTimer *timer = nullptr;
        bool holdBack = false;
    };
    void forget(const Endpoint &endpoint);

    std::function<void(const Endpoint &)> due_;
    QHash<Endpoint, Pending> pending_;
    // The parent of every timer, forgotten ones not yet deleted included.
    QObject timers_;
};

} // namespace kest
