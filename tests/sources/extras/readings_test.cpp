/*
 * Checks how raw readings become the values sent to the tablet: ping output, process snapshots,
 * ping results over time, the public address answer and the backup files. Most tests are tables of
 * rows fed to one parsing or ranking function, with the expected result beside the input. The
 * outage test and the last backup test go through a whole source instead, built by the rig over
 * fakes, so that they also cover its state, its stored preferences and its worker.
 */
#include "extras_rig.h"

#include "platform/preference_keys.h"
#include "protocol/model/outage_store.h"
#include "sources/extras/backup_info.h"
#include "sources/extras/net_check.h"
#include "sources/extras/process_list.h"
#include "support/wait.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

TEST(PingTime, FirstMatchReadsAsMilliseconds)
{
    struct Row {
        QString output;
        std::optional<double> ms;
    };
    // The number has to stand between "time=" and " ms", so "time=7ms" without the space gives
    // nothing. What follows "ms" is not looked at, which lets "12 msec" through. Four hundred
    // nines are well formed but exceed the largest double, about 1.8e308, and give no value
    // either.
    const Row rows[] = {
        {"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=12.345 ms\nrtt min/avg/max/mdev = 1/2/3/0 ms", 12.345},
        {"time=0.5 ms time=9 ms", 0.5},
        {"time=1.2.3 ms", std::nullopt},
        {"time=. ms", std::nullopt},
        {"time=12 msec", 12},
        {"time=-1 ms", std::nullopt},
        {"time=7ms", std::nullopt},
        {"1 packets transmitted, 0 received, 100% packet loss", std::nullopt},
        {"", std::nullopt},
        {"time=" + QString(400, u'9') + " ms", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.output.left(60).toStdString());
        EXPECT_EQ(parsePingTime(row.output), row.ms);
    }
}

// The resident size is fixed at 2048 KiB, which the list test expects back as 2 MB.
ProcessReading procReading(qint32 pid, quint64 cpuTicks, quint64 startTicks, const char *name = "p")
{
    return ProcessReading{pid, QString::fromUtf8(name), cpuTicks, startTicks, 2048};
}

// Shares of one core since the previous reading, at 100 ticks a second.
TEST(ProcessList, SharesSinceThePreviousReading)
{
    // Taken at 1000 s, with the later reading at 1002 s: at 100 ticks a second, 200 ticks in
    // between make one full core.
    const ProcessSnapshot previous{1000, 100,
                                   {procReading(10, 500, 100), procReading(11, 90'000, 100), procReading(12, 300, 200),
                                    procReading(13, 5000, 100)}};
    struct Row {
        const char *what;
        ProcessReading now;
        double cpu;
    };
    // Process 10 goes from 500 to 700 ticks in 2 s, which is 100 percent. Id 12 was known with
    // start 200 and now has start 100'100, or 1001 s, so it is another process: its 50 ticks count
    // over the 1 s since that start and give 50. A process of no age and a counter that fell both
    // give 0, not a division by zero or a negative share.
    const Row rows[] = {
        {"one core for the whole 2 s", procReading(10, 700, 100), 100},
        {"busy once, idle since", procReading(11, 90'000, 100), 0},
        {"a quarter of a core", procReading(13, 5050, 100), 25},
        {"id now naming a process started 1 s ago", procReading(12, 50, 100'100), 50},
        {"new, started 0.5 s ago", procReading(14, 25, 100'150), 50},
        {"new, started at this very moment", procReading(15, 0, 100'200), 0},
        {"counter gone backwards", procReading(10, 400, 100), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QList<ListedProcess> listed = busiestProcesses(previous, ProcessSnapshot{1002, 100, {row.now}});
        ASSERT_EQ(listed.size(), 1);
        EXPECT_DOUBLE_EQ(listed.first().info.cpu, row.cpu);
        // The start goes along with the id because ids are reused; ending a process takes both.
        EXPECT_EQ(listed.first().startTicks, row.now.startTicks);
        EXPECT_EQ(listed.first().info.memMB, 2);
    }
}

TEST(ProcessList, BusiestFirstEqualSharesInReadingOrder)
{
    const ProcessSnapshot previous{1000, 100, {procReading(1, 0, 0), procReading(2, 0, 0), procReading(3, 0, 0), procReading(4, 0, 0)}};
    // The readings are 1 s apart at 100 ticks a second, so the growth in ticks is the percentage
    // itself. Processes 1 and 3 tie at 10 and have to keep their order. Names with spaces must
    // come through whole.
    const ProcessSnapshot now{1001, 100,
                              {procReading(1, 10, 0, "a b c"), procReading(2, 90, 0), procReading(3, 10, 0, "Web Content"),
                               procReading(4, 50, 0)}};
    QStringList order;
    for (const ListedProcess &p : busiestProcesses(previous, now))
        order.append(QStringLiteral("%1:%2:%3").arg(p.info.pid).arg(p.info.cpu).arg(p.info.name));
    EXPECT_EQ(order, (QStringList{"2:90:p", "4:50:p", "1:10:a b c", "3:10:Web Content"}));
}

TEST(Outages, SecondFailureOpensOneAndASuccessAfterSeveralClosesIt)
{
    ExtrasRig rig;
    // A reference to the fakes' own date: setting it moves the time by which the source dates its
    // outages.
    Date &now = *rig.fakes.now;
    const double t0 = now.seconds;
    // Writes the outages as seconds from t0, such as "0-30" for a closed one and "0-open" for one
    // still running.
    auto outagesText = [&] {
        QStringList list;
        for (const NetCheck::Outage &o : rig.source->outages())
            list.append(QString::number(o.start.seconds - t0) + u'-' +
                        (o.end ? QString::number(o.end->seconds - t0) : QStringLiteral("open")));
        return list.join(u' ');
    };

    rig.source->applyPing(std::nullopt);
    EXPECT_EQ(outagesText(), "");
    EXPECT_FALSE(rig.source->extras().net->pingMs);
    now.seconds = t0 + 10;
    rig.source->applyPing(std::nullopt);
    EXPECT_EQ(outagesText(), "0-open") << "dated 10 s before the second failure";
    now.seconds = t0 + 20;
    rig.source->applyPing(std::nullopt);
    EXPECT_EQ(outagesText(), "0-open");
    now.seconds = t0 + 30;
    rig.source->applyPing(4.5);
    // The end is the time of the success that closed it, not of the last failure at 20.
    EXPECT_EQ(outagesText(), "0-30");
    EXPECT_EQ(rig.source->extras().net->pingMs, 4.5);
    EXPECT_EQ(rig.source->extras().net->outages, rig.source->outages());
    // A success sets the failure count back to 0, so the single failure that follows starts a new
    // count and opens nothing.
    EXPECT_EQ(rig.source->fails(), 0);

    // One failure then a success changes nothing.
    rig.source->applyPing(std::nullopt);
    rig.source->applyPing(1.0);
    EXPECT_EQ(outagesText(), "0-30");
    EXPECT_EQ(rig.kinds().count("extras"), rig.sent.size());

    // Stored after every result, and read back by a new source.
    const QVariant stored = rig.fakes.preferences->value(QString::fromLatin1(prefkey::outages));
    EXPECT_EQ(decodeOutages(stored), rig.source->outages());
    // Builds another source over the same fakes. No ping result has reached it, so its one outage
    // comes from the preferences.
    rig.make();
    EXPECT_EQ(rig.source->extras().net->outages.size(), 1);
}

TEST(Outages, OutageTableRules)
{
    struct Row {
        const char *name;
        QList<NetCheck::Outage> before;
        int fails;
        std::optional<double> result;
        QList<NetCheck::Outage> after;
        // The expected return value: true when this result closed an outage, the moment at which
        // the source asks for the public address again.
        bool fetches;
    };
    const Date now{1000};
    const NetCheck::Outage closed{Date{100}, Date{200}};
    const NetCheck::Outage open{Date{300}, std::nullopt};
    QList<NetCheck::Outage> ten(10, closed);
    QList<NetCheck::Outage> tenThenNew = ten.mid(1);
    tenThenNew.append({Date{990}, std::nullopt});
    // A success closes an open outage only after at least two failures in a row, so the row with
    // one leaves it open and asks for nothing. In the row with ten outages, the failure at 1000 is
    // the second: it opens one dated 990, and the first of the ten goes to keep the list at ten.
    const Row rows[] = {
        {"closed last stays", {closed}, 3, 5.0, {closed}, false},
        {"open closes", {open}, 2, 5.0, {NetCheck::Outage{Date{300}, now}}, true},
        {"open after one failure stays", {open}, 1, 5.0, {open}, false},
        {"eleventh drops the oldest", ten, 1, std::nullopt, tenThenNew, false},
        {"no outage to close", {}, 4, 5.0, {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A copy, since the call changes the list in place.
        QList<NetCheck::Outage> outages = row.before;
        int fails = row.fails;
        EXPECT_EQ(recordPingResult(outages, fails, row.result, now), row.fetches);
        EXPECT_EQ(outages, row.after);
    }
}

TEST(PublicAddress, OnlyATwoHundredAnswerHoldingAnAddress)
{
    struct Row {
        int status;
        QByteArray body;
        std::optional<QString> address;
    };
    // Success covers more than 200, as the 203 row shows; 301 is already out. Surrounding white
    // space is cut off before the text is read. "203.0.113" and "0x7f.1" are short forms that some
    // address parsers accept, but here an IPv4 address needs its four decimal parts.
    const Row rows[] = {
        {200, " 203.0.113.7\n", "203.0.113.7"},
        {203, "2001:db8::1\r\n", "2001:db8::1"},
        {404, "203.0.113.7", std::nullopt},
        {404, "Not Found", std::nullopt},
        {500, "", std::nullopt},
        {0, "203.0.113.7", std::nullopt}, // no answer at all
        {301, "203.0.113.7", std::nullopt},
        {200, "Not Found", std::nullopt},
        {200, "203.0.113", std::nullopt},
        {200, "0x7f.1", std::nullopt},
        {200, "::ffff:203.0.113.7", "::ffff:203.0.113.7"},
        // Written as Qt writes IPv6 addresses, whatever the echo's spelling.
        {200, "2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
        {200, "2001:0db8::0001", "2001:db8::1"},
        // A public address has no scope; Qt takes any text after '%' as one.
        {200, "2001:db8::1%Visit evil.example now", std::nullopt},
        {200, "::1%<b>hi</b>", std::nullopt},
        {200, "fe80::1%", std::nullopt},
        {200, "fe80::1%eth0", std::nullopt},
        {200, "203.0.113.7%1", std::nullopt},
        {200, "203.0.113.7.9", std::nullopt},
        {200, "<html>203.0.113.7</html>", std::nullopt},
        {200, " \n", std::nullopt},
        {200, "", std::nullopt},
        {200, QByteArray(64, 'a'), std::nullopt},
        {200, "\xff\xfe", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.status << " " << row.body.toStdString());
        EXPECT_EQ(publicAddressFrom(row.status, row.body), row.address);
    }
}

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(KEST_TEST_DATA "/backup/") + name);
    // ASSERT cannot be used in a function that returns a value. If the file is missing, the
    // failure is recorded and the test goes on with empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    return file.readAll();
}

TEST(BackupInfo, ReadsThePreferencesAndTheStatus)
{
    // 2026-03-02 10:00:00 UTC, the later of both destinations' dates.
    const double lastBackup =
        Date::fromDateTime(QDateTime::fromString("2026-03-02T10:00:00Z", Qt::ISODate)).seconds;
    struct Row {
        const char *preferences; // nullptr: unreadable
        const char *status;      // nullptr: empty
        bool auto_;
        double interval;
        std::optional<double> last;
        bool running;
        std::optional<double> progress;
    };
    // Without readable preferences, or with values of the wrong type, the result is no automatic
    // backup and an interval of 3600. Progress is read apart from the running state: the row with
    // a text percentage expects 0.5 although nothing counts as running.
    const Row rows[] = {
        {nullptr, nullptr, false, 3600, std::nullopt, false, std::nullopt},
        {"prefs-two-destinations.plist", "status-running.plist", true, 7200, lastBackup, true, 0.25},
        {"prefs-wrong-types.plist", "status-idle.plist", false, 3600, std::nullopt, false, std::nullopt},
        // A text percentage counts; a flag is not the integer 1.
        {"prefs-binary.plist", "status-text-percent.plist", true, 3600, std::nullopt, false, 0.5},
        // A text holding a NUL is no number (and stops nothing).
        {"prefs-binary.plist", "status-nul-percent.plist", true, 3600, std::nullopt, false, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.preferences ? row.preferences : "unreadable") + " + " +
                     (row.status ? row.status : "no status"));
        // The two absences differ: unreadable preferences are passed as nullopt, a missing status
        // as empty bytes.
        const BackupInfo info =
            parseBackupInfo(row.preferences ? std::optional(fixture(row.preferences)) : std::nullopt,
                            row.status ? fixture(row.status) : QByteArray());
        EXPECT_EQ(info.auto_, row.auto_);
        EXPECT_EQ(info.interval, row.interval);
        EXPECT_EQ(info.last ? std::optional(info.last->seconds) : std::nullopt, row.last);
        EXPECT_EQ(info.running, row.running);
        EXPECT_EQ(info.progress, row.progress);
    }
}

TEST(BackupInfo, ReadThroughTheWorkerOnlyWhenWanted)
{
    ExtrasRig rig;
    // Has to be in place before "backup" is wanted, as that sets off the read.
    rig.fakes.backup->preferencesFile = fixture("prefs-two-destinations.plist");
    rig.want({"backup"});
    ASSERT_TRUE(waitUntil([&] { return rig.source->extras().backup.has_value(); }));
    // 7200 comes from the fixture; the fallback would be 3600.
    EXPECT_EQ(rig.source->extras().backup->interval, 7200);
}

} // namespace
