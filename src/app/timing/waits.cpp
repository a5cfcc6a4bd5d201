#include "app/timing/waits.h"

#include <QObject>
#include <QTimer>

namespace kest {

namespace {

// The timer's call is bound to the handle's context object: dropping the handle deletes
// the context, which takes the pending call with it.
class TimerWait final : public PendingWait {
public:
    TimerWait(std::chrono::milliseconds delay, std::function<void()> done)
    {
        QTimer::singleShot(delay, Qt::PreciseTimer, &context_, std::move(done));
    }

private:
    QObject context_;
};

class TimerWaits final : public Waits {
public:
    std::unique_ptr<PendingWait> after(std::chrono::milliseconds delay, std::function<void()> done) override
    {
        return std::make_unique<TimerWait>(delay, std::move(done));
    }
};

} // namespace

std::shared_ptr<Waits> timerWaits()
{
    return std::make_shared<TimerWaits>();
}

} // namespace kest
