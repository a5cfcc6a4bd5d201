#include "platform/day_key.h"

#include <QLocale>

namespace kest {

QDate DayKeyFormatter::localDate(const QDateTime &instant) const
{
    return zone_ ? instant.toTimeZone(*zone_).date() : instant.toLocalTime().date();
}

QString DayKeyFormatter::string(const QDateTime &instant) const
{
    return string(localDate(instant));
}

QString DayKeyFormatter::string(QDate day)
{
    // Asked every few seconds: the years of four digits without a format to parse each time.
    if (day.isValid() && day.year() >= 1 && day.year() <= 9999)
        return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
    return QLocale::c().toString(day, u"yyyy-MM-dd");
}

const DayKeyFormatter &dayKeyFormatter()
{
    static const DayKeyFormatter shared;
    return shared;
}

} // namespace kest
