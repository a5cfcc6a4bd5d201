#pragma once

#include <QDateTime>

namespace kest {

// A point in time as the tablet counts it: seconds since 2001-01-01 00:00:00 UTC,
// fraction kept. QDateTime holds only milliseconds, which would break round trips.
struct Date {
    double seconds = 0;

    static constexpr double unixOffset = 978307200.0;
    // The "distant past" the tablet app uses for unknown dates (year 1).
    static constexpr double distantPastSeconds = -63114076800.0;

    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixOffset}; }
    static Date fromDateTime(const QDateTime &t) { return fromUnix(t.toMSecsSinceEpoch() / 1000.0); }
    static Date now() { return fromDateTime(QDateTime::currentDateTimeUtc()); }
    static Date distantPast() { return Date{distantPastSeconds}; }

    double toUnix() const { return seconds + unixOffset; }
    QDateTime toDateTime() const { return QDateTime::fromMSecsSinceEpoch(qint64(toUnix() * 1000.0), Qt::UTC); }
};

} // namespace kest
