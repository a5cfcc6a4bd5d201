/*
 * Flattens a stored calendar event into the tablet's record, leaving the record's default colour
 * in place when the calendar's own colour is invalid.
 */
#include "server/calendar/cal_event_from_event.h"

namespace kest {

CalEvent fromEvent(const CalendarEvent &event)
{
    CalEvent e;
    e.title = event.title.value_or(QString());
    e.start = Date::fromDateTime(event.start);
    e.end = Date::fromDateTime(event.end);
    e.allDay = event.allDay;
    const QColor rgb = event.calendar.color.toRgb();
    if (rgb.isValid())
        e.color = {rgb.redF(), rgb.greenF(), rgb.blueF()};
    e.calendar = event.calendar.title;
    return e;
}

} // namespace kest
