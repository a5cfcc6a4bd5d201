/*
 * Pins down the arithmetic of UsageLog: the first day kept, the pruning done when an activation is
 * recorded, the scores, and counts at the top of their range. Times are built as wall-clock times
 * in a named zone, because days are calendar days there and not spans of 86,400 seconds. Recording
 * changes the log and prunes it, while scoring only skips days before the window.
 */
#include "server/apps/usage_log.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace kest;

namespace {

const QTimeZone seoul("Asia/Seoul");
const QTimeZone losAngeles("America/Los_Angeles");

// The text carries no offset, and setTimeZone keeps the date and time as written while changing
// the zone they are read in. The result is that wall-clock time in the zone, not a converted one.
QDateTime at(const QString &local, const QTimeZone &zone)
{
    QDateTime t = QDateTime::fromString(local, Qt::ISODate);
    t.setTimeZone(zone);
    return t;
}

Date dateAt(const QString &local, const QTimeZone &zone)
{
    return Date::fromDateTime(at(local, zone));
}


} // namespace

TEST(UsageLog, CutoffCountsCalendarDaysAcrossMonthEndsAndClockChanges)
{
    // The window is 30 days with today included, so the cutoff lies 29 calendar days back:
    // 2024-03-31 gives 2024-03-02.
    struct Case {
        const char *local;
        const QTimeZone &zone;
        const char *cutoff;
    } cases[] = {
        {"2024-03-31T12:00:00", seoul, "2024-03-02"},      // March has 31 days
        {"2024-03-01T12:00:00", seoul, "2024-02-01"},      // leap February
        {"2023-03-01T12:00:00", seoul, "2023-01-31"},
        // Clocks went forward on 2024-03-10: 29 × 86,400 s before 00:30 would be 03-01 23:30.
        {"2024-03-31T00:30:00", losAngeles, "2024-03-02"},
        // Clocks went back on 2024-11-03: 29 × 86,400 s before 23:30 would be 10-23 00:30.
        {"2024-11-20T23:30:00", losAngeles, "2024-10-22"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UsageLog::cutoffDay(at(c.local, c.zone), DayKeyFormatter(c.zone)), c.cutoff) << c.local;

    // The cutoff day itself is still kept; the day before it is not.
    EXPECT_TRUE(UsageLog::keepDay("2024-03-02", "2024-03-02"));
    EXPECT_TRUE(UsageLog::keepDay("2024-03-31", "2024-03-02"));
    EXPECT_FALSE(UsageLog::keepDay("2024-03-01", "2024-03-02"));
}

TEST(UsageLog, RecordCountsAndPrunesEveryApplication)
{
    const DayKeyFormatter days(seoul);
    UsageLog log;
    // At 2024-03-31 the cutoff is 2024-03-02, so every 2024-03-01 entry is one day too old.
    // org.old has only such days and must vanish as a whole, though the activations recorded are
    // of other applications.
    log.counts = {
        {"org.a", {{"2024-03-01", 4}, {"2024-03-02", 2}}},
        {"org.old", {{"2024-02-10", 9}, {"2024-03-01", 1}}},
        {"org.b", {{"2024-03-20", 1}}},
    };
    log.record("org.a", at("2024-03-31T09:00:00", seoul), days);
    log.record("org.new", at("2024-03-31T10:00:00", seoul), days);
    log.record("org.new", at("2024-03-31T23:59:00", seoul), days);

    const UsageLog::Counts expected = {
        {"org.a", {{"2024-03-02", 2}, {"2024-03-31", 1}}},
        {"org.b", {{"2024-03-20", 1}}},
        {"org.new", {{"2024-03-31", 2}}},
    };
    EXPECT_EQ(log.counts, expected);
}

TEST(UsageLog, ScoresJoinLoggedAndUsedDaysInTheWindow)
{
    const DayKeyFormatter days(seoul);
    const QDateTime now = at("2024-03-31T18:00:00", seoul);
    UsageLog log;
    log.counts = {
        // 3 days, 7 activations; used dates fall on 2 of them and on 1 other day.
        {"org.four", {{"2024-03-05", 2}, {"2024-03-10", 4}, {"2024-03-31", 1}}},
        // Everything before the window: no score at all.
        {"org.stale", {{"2024-03-01", 50}}},
        // Old days of a loaded log are ignored without being removed.
        {"org.mixed", {{"2024-02-01", 10}, {"2024-03-30", 3}}},
    };
    const LaunchDays used = {
        {"org.four",
         {dateAt("2024-03-05T08:00:00", seoul), dateAt("2024-03-10T22:00:00", seoul),
          dateAt("2024-03-20T12:00:00", seoul)}},
        // Two used dates on one day, never activated.
        {"org.used", {dateAt("2024-03-15T08:00:00", seoul), dateAt("2024-03-15T21:00:00", seoul)}},
        {"org.usedOld", {dateAt("2024-03-01T23:59:00", seoul)}},
    };
    // org.four has three logged days and one more used day, with 7 activations: 4 × 1000 + 7 =
    // 4007. Two used dates on one day count once, giving org.used 1000. org.stale and org.usedOld
    // have nothing in the window and are absent, not zero.
    const QMap<QString, qint64> expected = {
        {"org.four", 4007},
        {"org.used", 1000},
        {"org.mixed", 1003},
    };
    EXPECT_EQ(log.scores(used, now, days), expected);
    EXPECT_EQ(log.counts.value("org.mixed").size(), 2);
}

TEST(UsageLog, HugeStoredCountsSaturateInsteadOfOverflowing)
{
    const DayKeyFormatter days(seoul);
    UsageLog log;
    // The sum over both days, and the 2000 for the days themselves, would pass the largest qint64.
    log.counts = {{"org.x", {{"2024-03-30", std::numeric_limits<qint64>::max()}, {"2024-03-31", 5}}}};
    EXPECT_EQ(log.scores({}, at("2024-03-31T12:00:00", seoul), days).value("org.x"),
              std::numeric_limits<qint64>::max());
    // Dated on the day already at the maximum, so the increment itself has to saturate.
    log.record("org.x", at("2024-03-30T12:00:00", seoul), days);
    EXPECT_EQ(log.counts["org.x"]["2024-03-30"], std::numeric_limits<qint64>::max());
}
