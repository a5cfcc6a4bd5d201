#include "platform/day_key.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace kest;

TEST(DayKey, IsTheLocalCalendarDayOfTheZone)
{
    const QDateTime instant = QDateTime::fromString("2024-03-31T20:00:00Z", Qt::ISODate);
    EXPECT_EQ(DayKeyFormatter(QTimeZone("Asia/Seoul")).string(instant), "2024-04-01");
    EXPECT_EQ(DayKeyFormatter(QTimeZone("America/Los_Angeles")).string(instant), "2024-03-31");
    EXPECT_EQ(DayKeyFormatter(QTimeZone("Asia/Seoul")).string(Date::fromDateTime(instant)), "2024-04-01");
    EXPECT_EQ(DayKeyFormatter::string(QDate(987, 1, 2)), "0987-01-02");
}

TEST(DayKey, SharedFormatterFollowsTheSystemTimeZone)
{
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
