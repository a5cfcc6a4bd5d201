/*
 * Counts activations per application and calendar day, and turns the last 30 days into scores.
 * Recording adds one and prunes the whole log, while scoring leaves the log alone and filters
 * again, so old days in a log that was loaded but not yet recorded to do not count. Both compare
 * day keys as text, which works only while the keys sort in date order.
 */
#include "server/apps/usage_log.h"

#include <QSet>

#include <limits>

namespace kest {

namespace {

// Counts come from a stored preference and may be anything: never overflow.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum;
    // An overflow needs two operands of the same sign, so the sign of b alone tells which limit
    // was passed.
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace

QString UsageLog::cutoffDay(const QDateTime &date, const DayKeyFormatter &days)
{
    // Calendar days, not 29 × 86,400 s: a daylight-saving change must not move the window.
    return DayKeyFormatter::string(days.localDate(date).addDays(-windowDaysBefore));
}

void UsageLog::record(const QString &bundleID, const QDateTime &date, const DayKeyFormatter &days)
{
    // A missing application or day is created with 0, so its first activation gives 1.
    qint64 &count = counts[bundleID][days.string(date)];
    count = saturatingAdd(count, 1);
    const QString cutoff = cutoffDay(date, days);
    // erase() returns the next entry, so the loops step forward themselves only past what they
    // keep. An application left without days goes too.
    for (auto app = counts.begin(); app != counts.end();) {
        for (auto day = app->begin(); day != app->end();)
            day = keepDay(day.key(), cutoff) ? std::next(day) : app->erase(day);
        app = app->isEmpty() ? counts.erase(app) : std::next(app);
    }
}

QMap<QString, qint64> UsageLog::scores(const LaunchDays &used, const QDateTime &now,
                                       const DayKeyFormatter &days) const
{
    const QString cutoff = cutoffDay(now, days);
    QSet<QString> ids;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ids.insert(it.key());
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        ids.insert(it.key());

    QMap<QString, qint64> result;
    for (const QString &id : std::as_const(ids)) {
        QSet<QString> keptDays;
        qint64 activations = 0;
        const Days logged = counts.value(id);
        for (auto day = logged.cbegin(); day != logged.cend(); ++day)
            if (keepDay(day.key(), cutoff)) {
                keptDays.insert(day.key());
                activations = saturatingAdd(activations, day.value());
            }
        for (const Date &date : used.value(id)) {
            const QString day = days.string(date);
            if (keepDay(day, cutoff))
                keptDays.insert(day);
        }
        // The set counts a day once even if it is both logged and used: 3 and 4 activations on two
        // days, with one of them and a third day used, give 3 × 1000 + 7 = 3007.
        const qint64 score = saturatingAdd(dayWeight * keptDays.size(), activations);
        if (score > 0)
            result.insert(id, score);
    }
    return result;
}

} // namespace kest
