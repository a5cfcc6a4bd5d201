/*
 * Checks how instants and dates become day keys, for a given zone and for the process-wide
 * formatter that has to notice a changed TZ between two calls.
 */
#include "platform/day_key.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace kest;

TEST(DayKey, IsTheLocalCalendarDayOfTheZone)
{
    // 20:00 UTC is 05:00 on 1 April in Seoul (UTC+9) but 13:00 on 31 March in Los Angeles (UTC-7
    // in summer time).
    const QDateTime instant = QDateTime::fromString("2024-03-31T20:00:00Z", Qt::ISODate);
    EXPECT_EQ(DayKeyFormatter(QTimeZone("Asia/Seoul")).string(instant), "2024-04-01");
    EXPECT_EQ(DayKeyFormatter(QTimeZone("America/Los_Angeles")).string(instant), "2024-03-31");
    EXPECT_EQ(DayKeyFormatter(QTimeZone("Asia/Seoul")).string(Date::fromDateTime(instant)), "2024-04-01");
    // Years are padded to four digits, longer ones are kept whole, and a minus sign stands before
    // the padding.
    const std::pair<QDate, const char *> days[] = {
        {QDate(987, 1, 2), "0987-01-02"}, {QDate(1, 1, 1), "0001-01-01"}, {QDate(2024, 12, 31), "2024-12-31"},
        {QDate(9999, 12, 31), "9999-12-31"}, {QDate(10000, 1, 1), "10000-01-01"}, {QDate(-44, 3, 15), "-0044-03-15"},
    };
    for (const auto &[day, key] : days)
        EXPECT_EQ(DayKeyFormatter::string(day), QLatin1String(key)) << key;
}

TEST(DayKey, SharedFormatterFollowsTheSystemTimeZone)
{
    // An unset TZ and an empty one both read as empty here, so hadTZ tells them apart for the
    // restore.
    const QByteArray saved = qgetenv("TZ");
    const bool hadTZ = qEnvironmentVariableIsSet("TZ");
    const QDateTime instant = QDateTime::fromString("2024-03-31T20:00:00Z", Qt::ISODate);
    qputenv("TZ", "Asia/Seoul");
    tzset();
    const QString inSeoul = dayKeyFormatter().string(instant);
    qputenv("TZ", "America/Los_Angeles");
    tzset();
    const QString inLosAngeles = dayKeyFormatter().string(instant);
    if (hadTZ)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_EQ(inSeoul, "2024-04-01");
    EXPECT_EQ(inLosAngeles, "2024-03-31");
}
