/*
 * Reads calendar events on a worker thread and hands the converted list back through this object's
 * event loop. Access is checked before a read is queued.
 */
#include "server/calendar/calendar_feed.h"

#include "server/calendar/cal_event_from_event.h"
#include "server/calendar/calendar_window.h"

#include <QMetaObject>

namespace kest {

CalendarFeed::CalendarFeed(CalendarStore &store, Clock now, QObject *parent)
    : QObject(parent), store_(store), now_(std::move(now))
{
    // With a single thread the queued reads run in the order they were asked.
    reader_.setMaxThreadCount(1);
}

CalendarFeed::~CalendarFeed()
{
    // A running job uses this object and the store, so it must end before the members are
    // destroyed.
    reader_.waitForDone();
}

void CalendarFeed::requestAccess(bool force, std::function<void()> granted)
{
    if (!force && store_.authorizationStatus() != CalendarAuthorization::fullAccess)
        return;
    store_.requestFullAccess([granted = std::move(granted)](bool ok, const std::optional<QString> &error) {
        if (ok && !error)
            granted();
    });
}

void CalendarFeed::fetch(std::function<void(QList<CalEvent>)> done)
{
    if (store_.authorizationStatus() != CalendarAuthorization::fullAccess)
        return;
    store_.refreshSourcesIfNecessary();
    // Worked out before queueing, so the window fits the time of the request, however long the job
    // waits.
    const CalendarWindow window = calendarWindow(now_());
    reader_.start([this, window, done = std::move(done)]() mutable {
        QList<CalEvent> events;
        for (const CalendarEvent &event : store_.events(window.start, window.end))
            events.append(fromEvent(event));
        // Delivered to this object, so a feed destroyed meanwhile drops it.
        QMetaObject::invokeMethod(
            this, [events = std::move(events), done = std::move(done)] { done(events); }, Qt::QueuedConnection);
    });
}

} // namespace kest
