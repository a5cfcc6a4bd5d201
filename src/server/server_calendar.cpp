/*
 * Once access is granted, fetches calendar events, stores and broadcasts them when they differ,
 * and repeats this on each store change.
 */
#include "server/server.h"

#include <QPointer>

namespace kest {

void Server::startCalendar(bool force)
{
    if (calendarStarted())
        return;
    m_calendarFeed->requestAccess(force, [self = QPointer(this)] {
        // An earlier request may have been granted meanwhile.
        if (!self || self->calendarStarted())
            return;
        // Overlapping requests may each be granted; this flag lets only the first connect the
        // watch.
        self->setCalendarStarted(true);
        self->refreshCalendar();
        connect(&self->events(), &CalendarStore::changed, self, &Server::calendarStoreChanged);
    });
}

void Server::refreshCalendar()
{
    m_calendarFeed->fetch([self = QPointer(this)](const QList<CalEvent> &events) {
        // The stored list starts empty, so a first fetch without events pushes nothing.
        if (!self || events == self->calendar())
            return;
        self->setCalendar(events);
        self->broadcast(msg::Calendar{events});
    });
}

void Server::calendarStoreChanged()
{
    refreshCalendar();
}

} // namespace kest
