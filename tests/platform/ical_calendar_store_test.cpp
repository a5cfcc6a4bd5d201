#include "platform/linux/calendar_folders.h"
#include "platform/linux/ical_calendar_store.h"
#include "platform/linux/ical_occurrences.h"

#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <tuple>

namespace kest {
namespace {

using namespace std::chrono_literals;

const QString fixtures = QStringLiteral(KEST_TEST_DATA);
const QTimeZone seoul("Asia/Seoul");

struct Seen {
    QString calendar;
    QString title;
    qint64 start = 0;
    qint64 end = 0;
    bool allDay = false;
    friend bool operator==(const Seen &, const Seen &) = default;
    friend bool operator<(const Seen &a, const Seen &b)
    {
        return std::tie(a.calendar, a.start, a.title) < std::tie(b.calendar, b.start, b.title);
    }
};

void PrintTo(const Seen &s, std::ostream *os)
{
    *os << s.calendar.toStdString() << " '" << s.title.toStdString() << "' " << s.start << ".." << s.end
        << (s.allDay ? " all-day" : "");
}

QList<Seen> sorted(QList<Seen> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

std::unique_ptr<IcalCalendarStore> storeOver(const QString &root)
{
    CalendarLocations locations;
    locations.vdirRoots = {root};
    return std::make_unique<IcalCalendarStore>(locations, seoul);
}

QByteArray vcalendar(const QByteArray &body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//kest//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// The fixture holds a single event, an all-day event, a weekly rule across a clock change
// with an excluded date and a moved instance, an event in another zone without its zone
// definition, an untitled floating event, events before and across the window's start,
// and a second calendar without name or colour. The helper's reading must agree with an
// independent one (the Python iCalendar and dateutil packages) on every event and instant;
// the reference ends all-day events at the next midnight, the helper a second earlier.
TEST(IcalCalendarStore, ReadsTheFixtureLikeAnIndependentReader)
{
    const QString root = fixtures + QStringLiteral("/calendars");
    QProcess reference;
    reference.start(QStringLiteral("/usr/bin/python3"),
                    {fixtures + QStringLiteral("/ical_reference.py"), root, QStringLiteral("2024-01-01"),
                     QStringLiteral("2024-04-01"), QStringLiteral("Asia/Seoul")});
    ASSERT_TRUE(reference.waitForFinished(60000));
    ASSERT_EQ(reference.exitCode(), 0) << reference.readAllStandardError().toStdString();
    QList<Seen> expected;
    for (const QJsonValue &v : QJsonDocument::fromJson(reference.readAllStandardOutput()).array()) {
        const QJsonObject o = v.toObject();
        const bool allDay = o[QStringLiteral("allDay")].toBool();
        expected.append({o[QStringLiteral("calendar")].toString(), o[QStringLiteral("title")].toString(),
                         o[QStringLiteral("start")].toInteger(),
                         o[QStringLiteral("end")].toInteger() - (allDay ? 1 : 0), allDay});
    }
    ASSERT_EQ(expected.size(), 20);

    auto store = storeOver(root);
    const QList<CalendarEvent> events =
        store->events(QDate(2024, 1, 1).startOfDay(seoul), QDate(2024, 4, 1).startOfDay(seoul));
    QList<Seen> actual;
    for (const CalendarEvent &e : events)
        actual.append({e.calendar.title, e.title.value_or(QString()), e.start.toSecsSinceEpoch(),
                       e.end.toSecsSinceEpoch(), e.allDay});
    EXPECT_EQ(sorted(actual), sorted(expected));

    for (const CalendarEvent &e : events) {
        if (e.calendar.title == QStringLiteral("업무"))
            EXPECT_EQ(e.calendar.color, QColor(255, 0, 0));
        else
            EXPECT_FALSE(e.calendar.color.isValid()) << "the home calendar has no colour file";
    }
    const auto untitled = std::find_if(events.begin(), events.end(), [](const CalendarEvent &e) {
        return e.start == QDateTime(QDate(2024, 3, 20), QTime(8, 0), seoul);
    });
    ASSERT_NE(untitled, events.end());
    EXPECT_FALSE(untitled->title.has_value());
}

TEST(IcalCalendarStore, GivesTheSameOrderEveryTimeCalendarByCalendarFileByFile)
{
    auto store = storeOver(fixtures + QStringLiteral("/calendars"));
    const QDateTime from = QDate(2024, 1, 1).startOfDay(seoul);
    const QDateTime to = QDate(2024, 4, 1).startOfDay(seoul);
    const QList<CalendarEvent> first = store->events(from, to);
    const QList<CalendarEvent> second = store->events(from, to);
    ASSERT_EQ(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].start, second[i].start);
        EXPECT_EQ(first[i].title, second[i].title);
    }
    // "home" sorts before "work"; inside a file events run by start.
    EXPECT_EQ(first.front().calendar.title, QStringLiteral("home"));
    EXPECT_EQ(first.back().calendar.title, QStringLiteral("업무"));
    for (qsizetype i = 1; i < first.size(); ++i) {
        if (first[i].calendar.title == first[i - 1].calendar.title && first[i].title == first[i - 1].title)
            EXPECT_LE(first[i - 1].start, first[i].start);
    }
}

TEST(IcalOccurrences, AHostileRuleStopsAtTheBudget)
{
    const QByteArray everySecond = vcalendar("BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240101T000000Z\r\n"
                                             "RRULE:FREQ=SECONDLY\r\nSUMMARY:x\r\nEND:VEVENT\r\n");
    // Starts long before the window, so the rule's steps run out before it is reached.
    const QByteArray longAgo = vcalendar("BEGIN:VEVENT\r\nUID:b\r\nDTSTART:19900101T000000Z\r\n"
                                         "RRULE:FREQ=SECONDLY\r\nSUMMARY:y\r\nEND:VEVENT\r\n");
    const QDateTime from(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC);

    ExpansionBudget budget;
    EXPECT_EQ(icalOccurrences(everySecond, from, to, seoul, budget).size(), 10'000);
    EXPECT_EQ(budget.instances, 0);

    ExpansionBudget other;
    other.stepDeadline = QDeadlineTimer(QDeadlineTimer::Forever); // the steps alone bound this one
    EXPECT_TRUE(icalOccurrences(longAgo, from, to, seoul, other).isEmpty());
    EXPECT_EQ(other.steps, ExpansionBudget().steps - ExpansionBudget::stepsPerRule);
}

TEST(IcalOccurrences, RulesNoDateSatisfiesEndTheRead)
{
    // libical looks for a 30 February through five centuries at each such rule's first step:
    // a quarter of a second every time, which a thousand rules once turned into minutes.
    QByteArray body;
    for (int i = 0; i < 1000; ++i)
        body += "BEGIN:VEVENT\r\nUID:never-" + QByteArray::number(i) + "\r\nDTSTART:20240105T090000Z\r\n"
                "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\nSUMMARY:never\r\nEND:VEVENT\r\n";
    body += "BEGIN:VEVENT\r\nUID:plain\r\nDTSTART:20240110T090000Z\r\nSUMMARY:plain\r\nEND:VEVENT\r\n";
    const QByteArray ics = vcalendar(body);
    const QDateTime from(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC);

    // Read on a thread of its own, so that a read that runs away fails the test.
    struct Read {
        std::atomic<bool> done = false;
        QList<IcalOccurrence> found;
    };
    const auto read = std::make_shared<Read>();
    std::thread([read, ics, from, to] {
        ExpansionBudget budget;
        read->found = icalOccurrences(ics, from, to, seoul, budget);
        read->done = true;
    }).detach();
    ASSERT_TRUE(test::waitUntil([&] { return read->done.load(); }, 60s));
    // Each event keeps its own start; the plain one is there.
    ASSERT_EQ(read->found.size(), 1001);
    EXPECT_EQ(read->found.back().title, QStringLiteral("plain"));
}

TEST(IcalOccurrences, UnreadableTextAndUnknownZonesDoNoHarm)
{
    const QDateTime from(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC);
    ExpansionBudget budget;
    EXPECT_TRUE(icalOccurrences("", from, to, seoul, budget).isEmpty());
    EXPECT_TRUE(icalOccurrences("\xff\xfe garbage", from, to, seoul, budget).isEmpty());
    // Zone names the database knows, links and prefixed forms included, are looked up;
    // a name that is a path is not, and its time is read as floating.
    struct Case {
        const char *tzid;
        QDateTime expected;
    } cases[] = {
        {"US/Eastern", QDateTime(QDate(2024, 1, 10), QTime(14, 0), Qt::UTC)},
        {"/freeassociation.sourceforge.net/Europe/Berlin", QDateTime(QDate(2024, 1, 10), QTime(8, 0), Qt::UTC)},
        {"../../../etc/passwd", QDateTime(QDate(2024, 1, 10), QTime(9, 0), seoul)},
        {"Asia/../../../etc/passwd", QDateTime(QDate(2024, 1, 10), QTime(9, 0), seoul)},
    };
    for (const Case &c : cases) {
        const QByteArray ics = vcalendar(QByteArray("BEGIN:VEVENT\r\nUID:c\r\nDTSTART;TZID=") + c.tzid +
                                         ":20240110T090000\r\nSUMMARY:z\r\nEND:VEVENT\r\n");
        const QList<IcalOccurrence> found = icalOccurrences(ics, from, to, seoul, budget);
        ASSERT_EQ(found.size(), 1) << c.tzid;
        EXPECT_EQ(found[0].start, c.expected) << c.tzid;
    }
}

TEST(CalendarFolders, ColoursAreStrictHex)
{
    EXPECT_EQ(parseCalendarColor(QStringLiteral("#FF0000")), QColor(255, 0, 0));
    EXPECT_EQ(parseCalendarColor(QStringLiteral("#3a87adff")), QColor(0x3a, 0x87, 0xad));
    for (const char *bad : {"", "#12", "FF0000", "#GG0000", "#FF00000", "red", "#FF0000 trailing", "#FF0000\n"})
        EXPECT_FALSE(parseCalendarColor(QString::fromLatin1(bad)).isValid()) << bad;
}

TEST(CalendarFolders, ReadsTheDesktopsLocalCalendarsWithTheirNamesAndColours)
{
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    const QString sources = home.filePath(QStringLiteral("sources"));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/system")));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/abc123")));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/empty")));
    ASSERT_TRUE(QDir().mkpath(sources));
    for (const char *uid : {"system", "abc123"}) {
        QFile f(data + QLatin1Char('/') + QLatin1String(uid) + QStringLiteral("/calendar.ics"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vcalendar(""));
    }
    QFile system(sources + QStringLiteral("/system-calendar.source"));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.write("[Data Source]\nDisplayName=개인\nEnabled=true\n\n[Calendar]\nBackendName=local\nColor=#62a0ea\n");
    system.close();

    CalendarLocations locations;
    locations.evolutionCalendars = data;
    locations.evolutionSources = sources;
    const QList<CalendarFolder> found = findCalendars(locations);
    ASSERT_EQ(found.size(), 2) << "a folder without calendar.ics is no calendar";
    EXPECT_EQ(found[0].info.title, QStringLiteral("abc123"));
    EXPECT_FALSE(found[0].info.color.isValid());
    EXPECT_EQ(found[1].info.title, QStringLiteral("개인"));
    EXPECT_EQ(found[1].info.color, QColor(0x62, 0xa0, 0xea));
    EXPECT_TRUE(found[1].readable);
}

// Access means the calendar folders can be read: a readable folder with no calendar in it
// is access to an empty list, and only where no folder exists is there nothing to decide.
TEST(IcalCalendarStore, AccessFollowsWhetherTheCalendarFoldersCanBeRead)
{
    QTemporaryDir home;
    const QString root = home.filePath(QStringLiteral("calendars"));
    auto store = storeOver(root);
    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::notDetermined);

    bool answered = false, granted = true;
    store->requestFullAccess([&](bool ok, std::optional<QString> error) {
        answered = true;
        granted = ok;
        EXPECT_FALSE(error);
    });
    EXPECT_FALSE(answered) << "the answer comes later, never inside the request";
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(granted);

    ASSERT_TRUE(QDir().mkpath(root));
    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::fullAccess) << "no calendar yet";
    answered = false;
    store->requestFullAccess([&](bool ok, std::optional<QString>) {
        answered = true;
        granted = ok;
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(granted);

    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("personal")));
    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::fullAccess);
    ASSERT_TRUE(QDir(root).rmdir(QStringLiteral("personal")));
    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::fullAccess) << "the last calendar deleted";
}

TEST(IcalCalendarStore, AFileAddedWhileWatchingIsReportedOnce)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("personal")));
    auto store = storeOver(root.path());
    int changed = 0;
    QObject::connect(store.get(), &CalendarStore::changed, [&] { ++changed; });

    QFile::copy(fixtures + QStringLiteral("/calendars/work/single.ics"),
                root.filePath(QStringLiteral("personal/single.ics")));
    ASSERT_TRUE(test::waitUntil([&] { return changed > 0; }, 5s));
    // Bursts settle into one report; nothing else follows.
    EXPECT_FALSE(test::waitUntil([&] { return changed > 1; }, 1s));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(store->events(QDate(2024, 1, 1).startOfDay(seoul), QDate(2024, 4, 1).startOfDay(seoul)).size(), 1);

    // The new file is watched too: an edit in place is reported.
    QFile file(root.filePath(QStringLiteral("personal/single.ics")));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\r\n");
    file.close();
    EXPECT_TRUE(test::waitUntil([&] { return changed == 2; }, 5s));
}

} // namespace
} // namespace kest
