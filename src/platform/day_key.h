#pragma once

#include "protocol/json/date.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace kest {

// Shared by the usage log and the application-time record.
// Day keys name calendar days as "yyyy-MM-dd" (calendar year, ASCII digits), so that their
// text order is date order. The day is the local date of the instant in the system's current
// time zone, or in a fixed zone when one is given.
class DayKeyFormatter
{
public:
    DayKeyFormatter() = default;
    explicit DayKeyFormatter(const QTimeZone &zone) : zone_(zone) {}

    QDate localDate(const QDateTime &instant) const;
    QString string(const QDateTime &instant) const;
    QString string(Date instant) const { return string(instant.toDateTime()); }
    static QString string(QDate day);

private:
    std::optional<QTimeZone> zone_;
};

// The one formatter of the process (system time zone), created on first use from any thread.
const DayKeyFormatter &dayKeyFormatter();

} // namespace kest
