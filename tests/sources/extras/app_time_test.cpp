/*
 * Drives recordAppTime() with a faked clock, idle time and front application, and checks the table
 * of seconds per day and application that results. A recorded call credits a fixed 5 seconds,
 * whatever time has passed since the call before. The table is kept in the preferences, which
 * outlive the source: rig.make() builds a new source on the same fakes, and this is how the cases
 * check reading back. The last case tests the conversion from a stored preference by itself.
 */
#include "extras_rig.h"

#include "platform/preference_keys.h"
#include "sources/extras/app_time.h"

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

const QString appTimeKey = QString::fromLatin1(prefkey::appTime);

// The texts end in Z, so they are read as UTC whatever the time zone of the machine.
Date utc(const char *text)
{
    return Date::fromDateTime(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate));
}

TEST(AppTime, IdleOf120SecondsOrMoreRecordsNothing)
{
    struct Row {
        std::optional<double> idle;
        std::optional<QString> front;
        double credited;
    };
    // The limit is sharp and takes fractions: 119.9 still counts, 120 does not. An empty front
    // name is treated like no front application.
    const Row rows[] = {
        {0, "xterm", 5}, {119, "xterm", 5}, {119.9, "xterm", 5}, {120, "xterm", 0}, {4000, "xterm", 0},
        {0, std::nullopt, 0}, {0, QString(), 0},
        // A session that cannot tell how long the user has been away (XWayland) records nothing.
        {std::nullopt, "xterm", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.idle.value_or(-1));
        ExtrasRig rig;
        rig.fakes.idle->seconds = row.idle;
        rig.fakes.workspace->front = row.front;
        rig.source->recordAppTime();
        // value() gives 0 for a missing day or application, so this line alone cannot tell "0
        // seconds" from "no entry". The next one does: without credit the preference is not even
        // created.
        EXPECT_EQ(rig.source->appTime().value("2026-05-28").value("xterm"), row.credited);
        EXPECT_EQ(rig.fakes.preferences->contains(appTimeKey), row.credited > 0);
    }
}

TEST(AppTime, KeepsTheTwoLatestDaysAcrossMidnight)
{
    ExtrasRig rig;
    rig.fakes.workspace->front = QStringLiteral("xterm");
    // The last two ticks are almost a day apart and still add 5 seconds each.
    const char *ticks[] = {"2026-05-27T23:59:58Z", "2026-05-28T00:00:03Z", "2026-05-28T00:00:08Z",
                           "2026-05-29T00:00:01Z"};
    QList<QStringList> days;
    for (const char *tick : ticks) {
        *rig.fakes.now = utc(tick);
        rig.source->recordAppTime();
        days.append(rig.source->appTime().keys());
    }
    EXPECT_EQ(days, (QList<QStringList>{{"2026-05-27"},
                                        {"2026-05-27", "2026-05-28"},
                                        {"2026-05-27", "2026-05-28"},
                                        {"2026-05-28", "2026-05-29"}}));
    // Two of the four ticks fell on this day: 2 x 5 = 10. The fourth went to the 29th and pushed
    // the 27th out.
    EXPECT_EQ(rig.source->appTime().value("2026-05-28").value("xterm"), 10);

    // A new source reads the table back whole.
    rig.make();
    EXPECT_EQ(rig.source->appTime().keys(), (QStringList{"2026-05-28", "2026-05-29"}));
    // The clock still stands on the 29th, which has had one tick.
    EXPECT_EQ(rig.source->todayAppTime().first().seconds, 5);
}

TEST(AppTime, TodayShowsTheEightLongestWithTheirNames)
{
    ExtrasRig rig;
    rig.fakes.workspace->setInstalled({InstalledApp{"org.gnome.Calculator", "계산기.app", {}, {}, {}, {}},
                                       InstalledApp{"xterm", "XTerm", {}, {}, {}, {}}});
    AppTimeTable table;
    // app0 to app9 get 0 to 90 seconds. With the calculator and xterm the day has 12 entries, so
    // the eight longest end at app3 with 30.
    for (int i = 0; i < 10; ++i)
        table["2026-05-28"][QStringLiteral("app%1").arg(i)] = 10.0 * i;
    table["2026-05-28"]["org.gnome.Calculator"] = 1000;
    // Another day's time must not count: with its 5000 seconds "old" would lead the list.
    table["2026-05-27"]["old"] = 5000;
    rig.fakes.preferences->setValue(appTimeKey, appTimeToPreference(table));
    rig.make();
    // The front application is named as it was recorded; others by their installed entry
    // with ".app" taken out, else by their identifier.
    rig.fakes.workspace->front = QStringLiteral("xterm");
    // xterm gets 5 seconds, too few for the eight shown.
    rig.source->recordAppTime();

    const QList<AppTime> today = rig.source->todayAppTime();
    QStringList shown;
    for (const AppTime &t : today)
        shown.append(t.name + u'=' + QString::number(t.seconds));
    EXPECT_EQ(shown, (QStringList{"계산기=1000", "app9=90", "app8=80", "app7=70", "app6=60", "app5=50", "app4=40",
                                  "app3=30"}));
    rig.source->sendIfChanged();
    EXPECT_EQ(rig.sentOf<msg::Extras>().last().value.appTime, today);
}

TEST(AppTime, AMalformedPreferenceReadsAsEmpty)
{
    // Seconds may be stored as a floating-point number or as an integer; this day has one of each.
    const QVariantMap good{{"2026-05-28", QVariantMap{{"xterm", 15.0}, {"yes", qint64(5)}}}};
    struct Row {
        const char *name;
        QVariant stored;
        qsizetype days;
    };
    const Row rows[] = {
        {"numbers", good, 1},
        {"seconds as text", QVariantMap{{"2026-05-28", QVariantMap{{"xterm", "15"}}}}, 0},
        {"day not a map", QVariantMap{{"2026-05-28", 15.0}}, 0},
        {"not finite", QVariantMap{{"2026-05-28", QVariantMap{{"xterm", qInf()}}}}, 0},
        {"text", QStringLiteral("{}"), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(appTimeFromPreference(row.stored).size(), row.days);
    }
}

} // namespace
