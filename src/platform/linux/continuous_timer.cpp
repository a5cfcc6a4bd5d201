#include "platform/continuous_timer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace kest {

// CLOCK_BOOTTIME counts suspended time; the monotonic clock Qt's timers use does not.
ContinuousTimer::ContinuousTimer(QObject *parent) : QObject(parent)
{
    fd_ = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0)
        return; // start() falls back to a plain timer
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        std::uint64_t expirations = 0;
        if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations && expirations > 0)
            emit timeout();
    });
}

ContinuousTimer::~ContinuousTimer()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void ContinuousTimer::start(std::chrono::milliseconds interval)
{
    using namespace std::chrono;
    if (fd_ < 0) {
        QTimer::singleShot(interval, Qt::PreciseTimer, this, &ContinuousTimer::timeout);
        return;
    }
    // A zero expiry would disarm the timer: wait at least a nanosecond.
    const nanoseconds wait = std::max<nanoseconds>(interval, nanoseconds(1));
    itimerspec spec{};
    spec.it_value.tv_sec = duration_cast<seconds>(wait).count();
    spec.it_value.tv_nsec = (wait % seconds(1)).count();
    timerfd_settime(fd_, 0, &spec, nullptr);
}

} // namespace kest
