#pragma once

#include "protocol/json/date.h"
#include "platform/day_key.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

namespace kest {

// The used dates the desktop records of each application, by bundle identifier.
using LaunchDays = QMap<QString, QList<Date>>;

// How often each application was brought to the front, per day: bundle identifier → day key →
// activations. Only the last 30 days (the day itself and the 29 before it) count; recording
// drops everything older, from every application.
struct UsageLog {
    using Days = QMap<QString, qint64>;
    using Counts = QMap<QString, Days>;

    static constexpr int windowDaysBefore = 29;
    static constexpr qint64 dayWeight = 1000;

    Counts counts;

    // Counts one activation at date, then prunes every application to the window of date.
    void record(const QString &bundleID, const QDateTime &date,
                const DayKeyFormatter &days = dayKeyFormatter());

    // 1000 per distinct kept day (logged or used) plus the kept activations; only scores above 0.
    QMap<QString, qint64> scores(const LaunchDays &used, const QDateTime &now,
                                 const DayKeyFormatter &days = dayKeyFormatter()) const;

    // The day key 29 calendar days before date's own day.
    static QString cutoffDay(const QDateTime &date, const DayKeyFormatter &days = dayKeyFormatter());
    static bool keepDay(const QString &day, const QString &cutoff) { return day >= cutoff; }

    friend bool operator==(const UsageLog &, const UsageLog &) = default;
};

} // namespace kest
