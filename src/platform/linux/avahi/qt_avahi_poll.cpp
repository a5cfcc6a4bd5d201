/*
 * Supplies the function table through which Avahi uses a Qt event loop. When Avahi asks for a
 * watch or timeout it gets an opaque handle, really a pointer to a QObject made here, and hands it
 * back in later update, query and free calls. Socket notifiers and timers then call Avahi from the
 * event loop. A freed object stays in memory until its deferred deletion runs, so each carries a
 * flag that stops further updates and callbacks in the meantime.
 */
#include "platform/linux/avahi/qt_avahi_poll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <avahi-common/timeval.h>

#include <algorithm>
#include <climits>

namespace kest {
namespace {

// Avahi may free a watch or timeout from inside its own callback, so freeing
// only disarms it and leaves the deletion to the event loop.

class Watch final : public QObject {
public:
    Watch(QObject *owner, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void *userdata)
        : QObject(owner),
          fd(fd),
          callback(callback),
          userdata(userdata),
          reader(fd, QSocketNotifier::Read),
          writer(fd, QSocketNotifier::Write)
    {
        connect(&reader, &QSocketNotifier::activated, this, [this] { fire(AVAHI_WATCH_IN); });
        connect(&writer, &QSocketNotifier::activated, this, [this] { fire(AVAHI_WATCH_OUT); });
        // A new QSocketNotifier starts enabled, so this also switches off a direction Avahi did
        // not ask for.
        update(events);
    }

    static Watch *from(AvahiWatch *watch) { return reinterpret_cast<Watch *>(watch); }
    AvahiWatch *handle() { return reinterpret_cast<AvahiWatch *>(this); }

    void update(AvahiWatchEvent events)
    {
        if (freed)
            return;
        reader.setEnabled(events & AVAHI_WATCH_IN);
        writer.setEnabled(events & AVAHI_WATCH_OUT);
    }

    AvahiWatchEvent happened() const { return last; }

    void release()
    {
        freed = true;
        reader.setEnabled(false);
        writer.setEnabled(false);
        deleteLater();
    }

private:
    void fire(AvahiWatchEvent event)
    {
        if (freed)
            return;
        // Kept only while the callback runs, so that Avahi can query the event from inside it; at
        // other times the answer is zero.
        last = event;
        callback(handle(), fd, event, userdata);
        // The callback may have freed this watch; the write still hits live memory because
        // release() only queues the deletion.
        last = AvahiWatchEvent(0);
    }

    const int fd;
    const AvahiWatchCallback callback;
    void *const userdata;
    QSocketNotifier reader;
    QSocketNotifier writer;
    AvahiWatchEvent last = AvahiWatchEvent(0);
    bool freed = false;
};

class Timeout final : public QObject {
public:
    Timeout(QObject *owner, const timeval *when, AvahiTimeoutCallback callback, void *userdata)
        : QObject(owner), callback(callback), userdata(userdata)
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        // Inside the lambda the bare names would mean the constructor's parameters, which are not
        // captured, so the members are reached through `this`.
        connect(&timer, &QTimer::timeout, this, [this] {
            if (!freed)
                this->callback(handle(), this->userdata);
        });
        update(when);
    }

    static Timeout *from(AvahiTimeout *timeout) { return reinterpret_cast<Timeout *>(timeout); }
    AvahiTimeout *handle() { return reinterpret_cast<AvahiTimeout *>(this); }

    // `when` is an absolute time of the wall clock; none disarms.
    void update(const timeval *when)
    {
        if (freed)
            return;
        if (!when) {
            timer.stop();
            return;
        }
        // Rounded up, so that the callback never runs before its time.
        const AvahiUsec remaining = -avahi_age(when);
        // In microseconds: 1500 ahead gives 2499 / 1000 = 2 ms, and a time already past gives 0,
        // which fires on a coming pass of the event loop.
        const AvahiUsec ms = remaining <= 0 ? 0 : (remaining + 999) / 1000;
        timer.start(int(std::min<AvahiUsec>(ms, INT_MAX)));
    }

    void release()
    {
        freed = true;
        timer.stop();
        deleteLater();
    }

private:
    const AvahiTimeoutCallback callback;
    void *const userdata;
    QTimer timer;
    bool freed = false;
};

// The table's userdata holds the QObject pointer that the QtAvahiPoll constructor put there.
QObject *ownerOf(const AvahiPoll *api)
{
    return static_cast<QObject *>(api->userdata);
}

AvahiWatch *watchNew(const AvahiPoll *api, int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                     void *userdata)
{
    return (new Watch(ownerOf(api), fd, events, callback, userdata))->handle();
}

void watchUpdate(AvahiWatch *watch, AvahiWatchEvent events)
{
    Watch::from(watch)->update(events);
}

AvahiWatchEvent watchGetEvents(AvahiWatch *watch)
{
    return Watch::from(watch)->happened();
}

void watchFree(AvahiWatch *watch)
{
    Watch::from(watch)->release();
}

AvahiTimeout *timeoutNew(const AvahiPoll *api, const timeval *when, AvahiTimeoutCallback callback,
                         void *userdata)
{
    return (new Timeout(ownerOf(api), when, callback, userdata))->handle();
}

void timeoutUpdate(AvahiTimeout *timeout, const timeval *when)
{
    Timeout::from(timeout)->update(when);
}

void timeoutFree(AvahiTimeout *timeout)
{
    Timeout::from(timeout)->release();
}

} // namespace

// The entries follow the member order of AvahiPoll. `owner` is constructed after `poll`, but only
// its address is taken here.
QtAvahiPoll::QtAvahiPoll()
    : poll{&owner, watchNew, watchUpdate, watchGetEvents, watchFree, timeoutNew, timeoutUpdate, timeoutFree}
{
}

QtAvahiPoll::~QtAvahiPoll() = default;

} // namespace kest
