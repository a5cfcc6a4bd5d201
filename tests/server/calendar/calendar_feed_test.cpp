/*
 * Tests the path from a calendar store to the list the server serves: the window of dates to read,
 * the conversion of one event, and the feed that asks for access and fetches. The feed checks the
 * store's authorization first, reads on another thread and delivers on the main one, so the tests
 * turn the event loop before looking at a result. A fake store counts the calls and answers access
 * requests when told to.
 */
#include "fakes/fake_calendar_store.h"
#include "support/wait.h"
#include "server/calendar/cal_event_from_event.h"
#include "server/calendar/calendar_feed.h"
#include "server/calendar/calendar_window.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QTimeZone>

#include <memory>

namespace kest {
namespace {

using namespace std::chrono_literals;

// Wall-clock time in the named zone, so the expected bounds follow that zone's own clock changes.
QDateTime at(const char *zone, int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone(zone));
}

TEST(CalendarWindow, RunsFromDayOneOfThisMonthToDayOneThreeMonthsOn)
{
    struct Case {
        QDateTime now, start, end;
    } cases[] = {
        {at("Asia/Seoul", 2024, 1, 31, 23), at("Asia/Seoul", 2024, 1, 1, 0), at("Asia/Seoul", 2024, 4, 1, 0)},
        {at("Asia/Seoul", 2024, 11, 1, 0), at("Asia/Seoul", 2024, 11, 1, 0), at("Asia/Seoul", 2025, 2, 1, 0)},
        {at("America/Sao_Paulo", 2024, 11, 1, 10), at("America/Sao_Paulo", 2024, 11, 1, 0),
         at("America/Sao_Paulo", 2025, 2, 1, 0)},
        // Midnight of 1 October 2023 did not exist there: the day began at 01:00.
        {at("America/Asuncion", 2023, 10, 15, 12), at("America/Asuncion", 2023, 10, 1, 1),
         at("America/Asuncion", 2024, 1, 1, 0)},
        {at("America/Asuncion", 2023, 7, 10, 12), at("America/Asuncion", 2023, 7, 1, 0),
         at("America/Asuncion", 2023, 10, 1, 1)},
    };
    // The start is the first instant of the month and the end that of the month three later,
    // across a year's end too: November 2024 runs to 1 February 2025.
    for (const Case &c : cases) {
        const CalendarWindow w = calendarWindow(c.now);
        EXPECT_EQ(w.start, c.start) << c.now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(w.end, c.end) << c.now.toString(Qt::ISODate).toStdString();
    }
    // The clock went from 00:00 at UTC-4 straight to 01:00 at UTC-3, so the day's first instant is
    // 04:00 UTC. Comparing seconds checks this without relying on the zone for the expected value.
    EXPECT_EQ(calendarWindow(at("America/Asuncion", 2023, 10, 15, 12)).start.toSecsSinceEpoch(),
              QDateTime(QDate(2023, 10, 1), QTime(4, 0), Qt::UTC).toSecsSinceEpoch());
}

TEST(CalEventFromEvent, FillsTitleColourAndCalendar)
{
    const QDateTime start(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    // No title and an invalid colour: the title comes out empty and the colour falls back to mid
    // grey, 0.5 in each component.
    CalendarEvent event{std::nullopt, start, start.addSecs(1800), false, {QStringLiteral("업무"), QColor()}};
    CalEvent e = fromEvent(event);
    EXPECT_EQ(e.title, QString());
    EXPECT_EQ(e.color, (QList<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(e.calendar, QStringLiteral("업무"));
    EXPECT_EQ(e.start.toUnix(), double(start.toSecsSinceEpoch()));
    EXPECT_EQ(e.end.toUnix() - e.start.toUnix(), 1800.0);
    EXPECT_FALSE(e.allDay);

    event.title = QStringLiteral("회의");
    event.allDay = true;
    event.calendar.color = QColor(255, 0, 0);
    e = fromEvent(event);
    EXPECT_EQ(e.title, QStringLiteral("회의"));
    EXPECT_TRUE(e.allDay);
    EXPECT_EQ(e.color, (QList<double>{1, 0, 0}));

    // A colour told in another model comes out as sRGB components.
    event.calendar.color = QColor::fromHsv(240, 255, 255);
    // Hue 240 at full saturation and value is pure blue, hence 0, 0, 1 and not the HSV numbers.
    EXPECT_EQ(fromEvent(event).color, (QList<double>{0, 0, 1}));
}

// The clock stands at 23:00 on 31 January 2024 in Seoul, which fixes the window at 1 January to 1
// April. The feed works on the store itself, so the store is declared first and outlives it.
class CalendarFeedTest : public ::testing::Test {
protected:
    FakeCalendarStore store;
    std::unique_ptr<CalendarFeed> feed =
        std::make_unique<CalendarFeed>(store, [] { return at("Asia/Seoul", 2024, 1, 31, 23); });
};

TEST_F(CalendarFeedTest, WithoutForceNobodyIsAskedUntilAccessWasGranted)
{
    int grants = 0;
    for (auto status : {CalendarAuthorization::notDetermined, CalendarAuthorization::denied}) {
        store.status = status;
        feed->requestAccess(false, [&] { ++grants; });
        EXPECT_EQ(store.requests, 0);
    }
    store.status = CalendarAuthorization::fullAccess;
    // Access already granted does not skip the request: the callback still waits for the store's
    // answer.
    feed->requestAccess(false, [&] { ++grants; });
    EXPECT_EQ(store.requests, 1);
    store.answerNext(true);
    EXPECT_EQ(grants, 1);
}

TEST_F(CalendarFeedTest, ForcedRequestsAllAskAndOnlyAGrantCounts)
{
    int grants = 0;
    for (int i = 0; i < 4; ++i)
        feed->requestAccess(true, [&] { ++grants; });
    EXPECT_EQ(store.openRequests(), 4);
    store.answerNext(false);
    // A grant that comes with an error counts as no grant, so the counter stays at 0 after two
    // answers.
    store.answerNext(true, QStringLiteral("the store failed"));
    EXPECT_EQ(grants, 0);
    store.answerNext(true);
    store.answerNext(true);
    EXPECT_EQ(grants, 2) << "each grant is reported; starting once is up to the caller";
}

TEST_F(CalendarFeedTest, WithoutAccessNothingIsRead)
{
    bool done = false;
    // Without access the callback is not run at all, not even with an empty list, so a caller can
    // tell "no access" from "no events".
    feed->fetch([&](QList<CalEvent>) { done = true; });
    test::spin(100ms);
    EXPECT_FALSE(done);
    EXPECT_EQ(store.fetches, 0);
    EXPECT_EQ(store.sourceRefreshes, 0);
}

TEST_F(CalendarFeedTest, ReadsTheWindowOffTheMainThreadInTheStoresOrder)
{
    store.status = CalendarAuthorization::fullAccess;
    const QDateTime t(QDate(2024, 1, 10), QTime(1, 0), Qt::UTC);
    // The later event comes first, so a feed that sorted by start or title would fail the order
    // check.
    store.setEvents({{QStringLiteral("b"), t.addDays(1), t.addDays(1), false, {QStringLiteral("x"), {}}},
                     {QStringLiteral("a"), t, t, false, {QStringLiteral("x"), {}}}});
    std::optional<QList<CalEvent>> got;
    QThread *deliveredOn = nullptr;
    feed->fetch([&](QList<CalEvent> events) {
        got = events;
        deliveredOn = QThread::currentThread();
    });
    // The sources are refreshed inside the fetch call itself, before any waiting; only the read
    // moves to the other thread.
    EXPECT_EQ(store.sourceRefreshes, 1);
    ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_NE(store.lastThread(), QCoreApplication::instance()->thread());
    ASSERT_EQ(got->size(), 2);
    EXPECT_EQ((*got)[0].title, QStringLiteral("b"));
    EXPECT_EQ((*got)[1].title, QStringLiteral("a"));
    EXPECT_EQ(store.lastStart(), at("Asia/Seoul", 2024, 1, 1, 0));
    EXPECT_EQ(store.lastEnd(), at("Asia/Seoul", 2024, 4, 1, 0));
}

TEST_F(CalendarFeedTest, ResultsArriveInTheOrderAskedAndNotAfterTheFeedIsGone)
{
    store.status = CalendarAuthorization::fullAccess;
    QList<int> order;
    for (int i = 0; i < 5; ++i)
        feed->fetch([&order, i](QList<CalEvent>) { order.append(i); });
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4}));

    bool late = false;
    feed->fetch([&](QList<CalEvent>) { late = true; });
    // The feed goes before the event loop runs again, so the pending result cannot have been
    // delivered earlier and must be dropped.
    feed.reset();
    test::spin(100ms);
    EXPECT_FALSE(late);
}

} // namespace
} // namespace kest
