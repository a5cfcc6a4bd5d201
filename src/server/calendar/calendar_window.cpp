#include "server/calendar/calendar_window.h"

#include <QTimeZone>

namespace kest {
namespace {

// The first moment of the day where `like` is told; where a clock change skips
// midnight, the day starts at the first time that exists.
QDateTime startOfDay(QDate day, const QDateTime &like)
{
    switch (like.timeSpec()) {
    case Qt::TimeZone:
        return day.startOfDay(like.timeZone());
    case Qt::OffsetFromUTC:
        return day.startOfDay(Qt::OffsetFromUTC, like.offsetFromUtc());
    default:
        return day.startOfDay(like.timeSpec());
    }
}

} // namespace

CalendarWindow calendarWindow(const QDateTime &now)
{
    const QDate first(now.date().year(), now.date().month(), 1);
    return {startOfDay(first, now), startOfDay(first.addMonths(3), now)};
}

} // namespace kest
