#pragma once

#include <QDateTime>

namespace kest {

// The span of events the tablet is sent: from day 1 of the current month at the start
// of that day to the start of day 1 three months later, in the time zone of `now`.
struct CalendarWindow {
    QDateTime start;
    QDateTime end;
};

CalendarWindow calendarWindow(const QDateTime &now);

} // namespace kest
