/*
 * Tests how the server starts, refreshes and pushes its calendar, first over a fake store and then
 * over the real one reading files. A start asks for access, and the first grant installs the
 * change watch and reads the events; a read that differs from the held list replaces it and is
 * sent to the links. Reads finish later through the main thread's event loop, so the tests wait
 * for an expected push and then idle a while to show that no further one follows.
 */
#include "platform/linux/ical_calendar_store.h"
#include "server/recording_link.h"
#include "server/server.h"
#include "server/server_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kest {
namespace {

using namespace std::chrono_literals;

// One hour from nine in the morning, local time, `day` days after today.
CalendarEvent event(const char *title, int day)
{
    const QDateTime start(QDate::currentDate().addDays(day), QTime(9, 0));
    return {QString::fromUtf8(title), start, start.addSecs(3600), false, {QStringLiteral("집"), QColor()}};
}

// The order of the members matters: the server is built from the fakes and the link attaches to
// the server, and destruction runs the other way round.
class ServerCalendar : public ::testing::Test {
protected:
    test::FakeServerPlatform fakes;
    FakeCalendarStore &store = *fakes.calendar;
    Server server{fakes.platform()};
    test::RecordingLink link{server};

    // Lets the feed's read reach the main thread.
    void settle() { test::spin(100ms); }
};

TEST_F(ServerCalendar, WithoutForceAnUndecidedUserIsNeverAsked)
{
    server.startCalendar(false);
    EXPECT_EQ(store.requests, 0);
    EXPECT_FALSE(server.calendarStarted());
}

TEST_F(ServerCalendar, TwoForcedStartsAskTwiceAndTheFirstGrantStartsOnce)
{
    store.setEvents({event("회의", 1)});
    server.startCalendar(true);
    server.startCalendar(true);
    EXPECT_EQ(store.openRequests(), 2);

    store.answerNext(true);
    // The start shows as soon as the grant is answered, while the events arrive only after the
    // read, hence the wait on the next line.
    EXPECT_TRUE(server.calendarStarted());
    ASSERT_TRUE(test::waitUntil([&] { return server.calendar().size() == 1; }));
    EXPECT_EQ(link.sent("calendar").size(), 1);
    // Taken after the first read, so the later checks count only what the second grant and the
    // change add.
    const int fetches = store.fetches;

    store.answerNext(true);
    settle();
    EXPECT_EQ(store.fetches, fetches) << "the second grant refreshes nothing";

    // The watch is installed once: one change, one read.
    store.setEvents({event("회의", 1), event("점심", 2)});
    store.emitChanged();
    ASSERT_TRUE(test::waitUntil([&] { return server.calendar().size() == 2; }));
    settle();
    EXPECT_EQ(store.fetches, fetches + 1);
    EXPECT_EQ(link.sent("calendar").size(), 2);

    server.startCalendar(true);
    server.startCalendar(false);
    EXPECT_EQ(store.requests, 2) << "once started, starting does nothing";
}

TEST_F(ServerCalendar, ARefusalOrAnErrorLeavesItUnstartedSoALaterForcedStartAsksAgain)
{
    server.startCalendar(true);
    store.answerNext(false);
    server.startCalendar(true);
    // A grant with an error is treated like the refusal before it. The third request below shows
    // that neither answer is remembered.
    store.answerNext(true, QStringLiteral("failed"));
    EXPECT_FALSE(server.calendarStarted());
    server.startCalendar(true);
    EXPECT_EQ(store.requests, 3);
}

TEST_F(ServerCalendar, PushesOnlyAChangedListAndAnotherOrderIsAChange)
{
    store.status = CalendarAuthorization::fullAccess;
    store.setEvents({event("a", 1), event("b", 2)});
    // Refreshing needs only the store's access and no earlier start, as the last check confirms.
    server.refreshCalendar();
    ASSERT_TRUE(test::waitUntil([&] { return link.sent("calendar").size() == 1; }));
    server.refreshCalendar();
    settle();
    EXPECT_EQ(link.sent("calendar").size(), 1) << "the same events again push nothing";

    // The same two events swapped: the lists are compared in order, so this counts as a change and
    // is pushed.
    store.setEvents({event("b", 2), event("a", 1)});
    server.refreshCalendar();
    ASSERT_TRUE(test::waitUntil([&] { return link.sent("calendar").size() == 2; }));
    EXPECT_EQ(server.calendar().front().title, QStringLiteral("b"));
    EXPECT_FALSE(server.calendarStarted()) << "refreshing does not depend on the start";
}

TEST_F(ServerCalendar, WithAccessWithdrawnTheLastListStays)
{
    store.status = CalendarAuthorization::fullAccess;
    store.setEvents({event("a", 1)});
    server.refreshCalendar();
    ASSERT_TRUE(test::waitUntil([&] { return server.calendar().size() == 1; }));
    store.status = CalendarAuthorization::denied;
    // An empty store would clear the list if it were read. With access denied the read never
    // happens, so the list of one event and the single push remain.
    store.setEvents({});
    server.refreshCalendar();
    settle();
    EXPECT_EQ(server.calendar().size(), 1);
    EXPECT_EQ(link.sent("calendar").size(), 1);
}

// An all-day event `day` days from today in the file `name` of a calendar folder.
void writeEvent(const QDir &calendar, const QString &name, const QByteArray &uid, int day)
{
    // Counted from today, so the event does not drop out of the window the server reads as time
    // goes by.
    const QDate date = QDate::currentDate().addDays(day);
    QFile file(calendar.filePath(name));
    // A failed open leaves only this helper; the calling test records the failure and goes on.
    // Opening this way also empties an existing file, so writing the same uid and day again gives
    // the same bytes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//kest//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
               "\r\nDTSTART;VALUE=DATE:" + date.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\nSUMMARY:" +
               uid + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

// A server over the real store, reading the calendars below `root`.
struct ServerOnFiles {
    // Swaps only the calendar store of the fake platform. The fakes are declared first, so they
    // are ready in this body and outlive the server, and the link goes before the server it is
    // attached to.
    explicit ServerOnFiles(const QString &root)
    {
        ServerPlatform platform = fakes.platform();
        CalendarLocations locations;
        locations.vdirRoots = {root};
        platform.calendar = std::make_shared<IcalCalendarStore>(locations);
        server = std::make_unique<Server>(platform);
        link = std::make_unique<test::RecordingLink>(*server);
    }
    test::FakeServerPlatform fakes;
    std::unique_ptr<Server> server;
    std::unique_ptr<test::RecordingLink> link;
};

// The real store on a calendar folder: the first grant pushes the events, a file added
// while watching gives exactly one more push, and touching a file that did not change
// gives none.
TEST(ServerCalendarOnFiles, AFileAddedWhileWatchingGivesOnePush)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("personal")));
    const QDir personal(root.filePath(QStringLiteral("personal")));
    const auto write = [&](const QString &name, const QByteArray &uid, int day) { writeEvent(personal, name, uid, day); };
    // Written before the server exists, so it belongs to the first read and not to a watched
    // change.
    write(QStringLiteral("first.ics"), "first", 0);

    ServerOnFiles on(root.path());
    Server &server = *on.server;
    test::RecordingLink &link = *on.link;

    server.startCalendar(true);
    ASSERT_TRUE(test::waitUntil([&] { return link.sent("calendar").size() == 1; }));
    EXPECT_TRUE(server.calendarStarted());

    write(QStringLiteral("second.ics"), "second", 1);
    ASSERT_TRUE(test::waitUntil([&] { return link.sent("calendar").size() == 2; }));
    // Creating a file and filling it can show up as separate changes, so this leaves time for a
    // surplus push to appear.
    test::spin(1500ms);
    EXPECT_EQ(link.sent("calendar").size(), 2);
    EXPECT_EQ(server.calendar().size(), 2);

    // The file is touched, but a new read gives an equal list, so the count stays at 2.
    write(QStringLiteral("first.ics"), "first", 0); // same content written again
    test::spin(1500ms);
    EXPECT_EQ(link.sent("calendar").size(), 2);
}

// Deleting the last calendar leaves readable folders and nothing in them: every tablet gets
// the empty list, and a tablet linked later never sees the deleted events.
TEST(ServerCalendarOnFiles, DeletingTheLastCalendarPushesAnEmptyList)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("personal")));
    writeEvent(QDir(root.filePath(QStringLiteral("personal"))), QStringLiteral("first.ics"), "first", 0);
    ServerOnFiles on(root.path());
    on.server->startCalendar(true);
    ASSERT_TRUE(test::waitUntil([&] { return on.server->calendar().size() == 1; }));

    // Only the calendar's folder goes and the root stays readable, so this is a true empty result,
    // unlike withdrawn access, which keeps the old list.
    ASSERT_TRUE(QDir(root.filePath(QStringLiteral("personal"))).removeRecursively());
    // The first push carried the one event and the second carries the empty list.
    ASSERT_TRUE(test::waitUntil([&] { return on.link->sent("calendar").size() == 2; }));
    EXPECT_TRUE(on.server->calendar().isEmpty());
}

} // namespace
} // namespace kest
