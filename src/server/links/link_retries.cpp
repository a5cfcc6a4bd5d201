/*
 * Holds one single-shot timer per endpoint awaiting another attempt. A timer that fires first
 * removes its own entry and then calls `due_`, while keepOnly and clear remove entries whose
 * attempt should not come.
 */
#include "server/links/link_retries.h"

#include <QTimer>

namespace kest {

LinkRetries::LinkRetries(std::function<void(const Endpoint &)> due) : due_(std::move(due)) {}

void LinkRetries::plan(const Endpoint &endpoint, std::chrono::milliseconds wait, bool holdBack)
{
    const auto found = pending_.find(endpoint);
    if (found != pending_.end()) {
        // The first wait stands and a hold is never lifted here: 10000 ms with a hold, then 1000
        // ms without, still waits the 10000 and stays held back.
        found->holdBack = found->holdBack || holdBack;
        return;
    }
    auto *timer = new QTimer(&timers_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The timer is the context: a forgotten attempt never runs.
    QObject::connect(timer, &QTimer::timeout, timer, [this, endpoint] {
        // Forgotten first, so that `due_` can lead to a new plan for this endpoint; with the old
        // entry still there, plan would start no timer.
        forget(endpoint);
        due_(endpoint);
    });
    pending_.insert(endpoint, Pending{timer, holdBack});
    timer->start(wait);
}

bool LinkRetries::heldBack(const Endpoint &endpoint) const
{
    // An endpoint with nothing pending gives a default entry, so false.
    return pending_.value(endpoint).holdBack;
}

void LinkRetries::keepOnly(const QSet<Endpoint> &advertised)
{
    const QList<Endpoint> planned = pending_.keys();
    for (const Endpoint &endpoint : planned)
        if (!advertised.contains(endpoint))
            forget(endpoint);
}

void LinkRetries::clear()
{
    const QList<Endpoint> planned = pending_.keys();
    for (const Endpoint &endpoint : planned)
        forget(endpoint);
}

void LinkRetries::forget(const Endpoint &endpoint)
{
    const Pending p = pending_.take(endpoint);
    if (p.timer) {
        p.timer->stop();
        // Later, not now: this may run in the timer's own timeout.
        p.timer->deleteLater();
    }
}

} // namespace kest
