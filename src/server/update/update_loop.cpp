/*
 * Runs the checks as a chain: start() queues the first, and each answer starts the wait that leads
 * to the next.
 */
#include "server/update/update_loop.h"

#include "server/update/update_checker.h"

#include <QPointer>
#include <QTimer>

namespace kest {

UpdateLoop::UpdateLoop(UpdateChecker &checker, std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), checker_(checker), period_(period)
{
    connect(&wait_, &ContinuousTimer::timeout, this, &UpdateLoop::check);
}

void UpdateLoop::start()
{
    if (running_)
        return;
    running_ = true;
    QTimer::singleShot(0, this, &UpdateLoop::check);
}

void UpdateLoop::check()
{
    checker_.check([self = QPointer(this)](const std::optional<QString> &version) {
        if (!self)
            return;
        if (version)
            emit self->found(*version);
        // Started whether or not a version came, so a failed check does not end the chain.
        self->wait_.start(self->period_);
    });
}

} // namespace kest
