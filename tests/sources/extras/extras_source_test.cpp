#include "extras_rig.h"

#include "platform/preference_keys.h"
#include "support/wait.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QScopeGuard>
#include <QTimer>
#include <QWaitCondition>

#include <functional>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

ProcessReading tableRow(qint32 pid, quint64 cpuTicks, const char *name = "p", quint64 startTicks = 5)
{
    return ProcessReading{pid, QString::fromUtf8(name), cpuTicks, startTicks, 1024};
}

bool ran(const ExtrasRig &rig, const QString &program)
{
    return std::any_of(rig.fakes.toolRuns().cbegin(), rig.fakes.toolRuns().cend(),
                       [&](const QString &run) { return run.startsWith(program + u' '); });
}

// Six timers; the application time runs always, the fast tick while a tablet is linked, each
// keyed one only while a tablet is linked and its key is wanted (otherwise its body would do
// nothing, but its wake-ups would cost). The wanted keys outlast the link.
TEST(ExtrasSource, SixTimersInTheirOrderTheTabletsOnlyWhileOneIsLinked)
{
    FakeExtrasPlatform fakes;
    ExtrasSource source(fakes.platform());
    QList<int> periods;
    for (QTimer *timer : source.timers())
        periods.append(timer->interval());
    EXPECT_EQ(periods, (QList<int>{5'000, 3'000, 10'000, 600'000, 1'000, 60'000}));
    auto running = [&] {
        QList<bool> active;
        for (QTimer *timer : source.timers())
            active.append(timer->isActive());
        return active;
    };
    auto want = [&](const QSet<QString> &keys) {
        const QSet<QString> previous = source.wanted;
        source.wanted = keys;
        source.wantedChanged(previous);
    };
    struct Step {
        const char *what;
        std::function<void()> act;
        QList<bool> running;
    };
    const Step steps[] = {
        {"made", [] {}, {true, false, false, false, false, false}},
        {"keys before any tablet", [&] { want({"net", "clipboard"}); }, {true, false, false, false, false, false}},
        {"linked", [&] { source.setLinked(true); }, {true, true, true, true, true, false}},
        {"keys change", [&] { want({"backup", "clipboard"}); }, {true, true, false, false, true, true}},
        {"the last link drops", [&] { source.setLinked(false); }, {true, false, false, false, false, false}},
        {"linked again", [&] { source.setLinked(true); }, {true, true, false, false, true, true}},
        {"no key", [&] { want({}); }, {true, true, false, false, false, false}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(running(), step.running);
    }
    source.setLinked(false);
    EXPECT_EQ(source.wanted, QSet<QString>{}) << "the link changes no key";
    want({"backup"});
    source.setLinked(false);
    EXPECT_EQ(source.wanted, QSet<QString>{"backup"});
}

// A tablet linked after none was gets fresh figures: each wanted reading runs at once, as
// when its key is newly wanted; the timers then go on at their periods. A link that
// stays linked (a second tablet) or drops runs nothing.
TEST(ExtrasSource, LinkingAgainRunsEachWantedReadingAtOnce)
{
    struct Row {
        QStringList wanted;
        bool pings, readsBackup;
    };
    const Row rows[] = {
        {{"net"}, true, false},
        {{"backup", "clipboard"}, false, true},
        {{"net", "backup", "processes"}, true, true},
        {{"clipboard", "recent"}, false, false},
        {{}, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.wanted.join(',').toStdString());
        ExtrasRig rig;
        rig.fakes.setToolOutput("ping", "time=3.25 ms");
        rig.source->wanted = QSet<QString>(row.wanted.cbegin(), row.wanted.cend());
        rig.link(false);
        spin(std::chrono::milliseconds(20));
        EXPECT_TRUE(rig.fakes.toolRuns().isEmpty()) << "nothing runs when nothing changes";

        rig.link(true);
        if (row.readsBackup)
            EXPECT_TRUE(waitUntil([&] { return rig.source->extras().backup.has_value(); }));
        if (row.pings)
            EXPECT_TRUE(waitUntil([&] { return rig.source->extras().net->pingMs == 3.25; }));
        rig.link(true);
        rig.link(false);
        spin(std::chrono::milliseconds(20));
        EXPECT_EQ(rig.fakes.toolRuns().size(), row.pings ? 1 : 0) << "once, when the link came";
        EXPECT_EQ(rig.source->extras().backup.has_value(), row.readsBackup);
        EXPECT_EQ(rig.fakes.processes->readCount(), 0) << "the processes wait for the fast tick";
        EXPECT_EQ(rig.fakes.recentQuery->starts, 0);
        EXPECT_FALSE(rig.source->lastClip()) << "the clipboard waits for its tick";
    }
}

// Each keyed tick tests its key before asking whether a tablet is connected, and acts only
// with both.
TEST(ExtrasSource, KeyedTicksTestTheKeyFirst)
{
    struct Row {
        const char *name;
        void (ExtrasSource::*tick)();
        QString key;
    };
    const Row rows[] = {
        {"ping", &ExtrasSource::pingTick, "net"},
        {"publicIP", &ExtrasSource::publicIPTick, "net"},
        {"clipboard", &ExtrasSource::clipboardTick, "clipboard"},
        {"backup", &ExtrasSource::backupTick, "backup"},
    };
    for (const Row &row : rows) {
        for (const bool keyed : {false, true}) {
            for (const bool linked : {false, true}) {
                SCOPED_TRACE(testing::Message() << row.name << " keyed " << keyed << " linked " << linked);
                ExtrasRig rig;
                rig.linked = linked;
                rig.fakes.backup->statusOutput = "<plist><dict><key>Running</key><integer>1</integer></dict></plist>";
                rig.fakes.clipboard->copyFromOutside(QStringLiteral("hi"));
                rig.fakes.setToolOutput("ping", "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.5 ms");
                if (keyed)
                    rig.source->wanted = {row.key};
                (rig.source.get()->*row.tick)();
                const bool acts = keyed && linked;
                // A clip captured asks again before it is sent.
                EXPECT_EQ(rig.activeAsks, !keyed ? 0 : row.key == "clipboard" && acts ? 2 : 1);
                if (row.key == "clipboard")
                    EXPECT_EQ(rig.source->lastClip().has_value(), acts);
                if (row.tick == &ExtrasSource::pingTick) {
                    EXPECT_EQ(waitUntil([&] { return rig.source->extras().net->pingMs.has_value(); }, std::chrono::milliseconds(acts ? 5000 : 100)), acts);
                }
                if (row.key == "backup") {
                    EXPECT_EQ(waitUntil([&] { return rig.source->extras().backup.has_value(); }, std::chrono::milliseconds(acts ? 5000 : 100)), acts);
                }
            }
        }
    }
}

TEST(ExtrasSource, AppTimeTicksWithoutATablet)
{
    ExtrasRig rig;
    rig.linked = false;
    rig.fakes.workspace->front = QStringLiteral("org.gnome.TextEditor");
    rig.source->appTimeTick();
    rig.source->fastTick();
    EXPECT_EQ(rig.activeAsks, 1);
    EXPECT_TRUE(rig.sent.isEmpty());
    EXPECT_TRUE(rig.fakes.toolRuns().isEmpty());
    EXPECT_TRUE(rig.fakes.preferences->contains(QString::fromLatin1(prefkey::appTime)));
}

// The 3 s tick reads the process table and sends the record as it is. The first list compares
// that reading with a second one taken shortly after; it leaves with the next tick.
TEST(ExtrasSource, FastTickSamplesThenSendsWhatItHas)
{
    ExtrasRig rig;
    rig.fakes.processes->setScript({
        {100, 100, {tableRow(812, 0, "big cpu hog"), tableRow(900, 0, "idle")}},
        {101, 100, {tableRow(812, 100, "big cpu hog"), tableRow(900, 0, "idle")}},
        {104, 100, {tableRow(812, 100, "big cpu hog"), tableRow(900, 150, "idle")}},
    });
    const auto shares = [&rig] {
        QStringList list;
        for (const ProcInfo &p : rig.source->extras().processes)
            list.append(QStringLiteral("%1 %2").arg(p.name).arg(p.cpu));
        return list;
    };
    rig.source->wanted = {"processes"};
    rig.source->fastTick();
    ASSERT_EQ(rig.sent.size(), 1);
    EXPECT_TRUE(rig.sentOf<msg::Extras>().first().value.processes.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !rig.source->extras().processes.isEmpty(); }));
    EXPECT_EQ(rig.fakes.processes->readCount(), 2);
    EXPECT_EQ(shares(), (QStringList{"big cpu hog 100", "idle 0"}));

    rig.source->fastTick();
    ASSERT_EQ(rig.sent.size(), 2);
    EXPECT_EQ(rig.sentOf<msg::Extras>().last().value.processes.first().name, "big cpu hog");
    // The next reading is compared with the one before it: 1.5 s of processor time in 3 s.
    ASSERT_TRUE(waitUntil([&] { return shares().first() == "idle 50"; }));
    EXPECT_EQ(rig.fakes.processes->readCount(), 3);

    rig.linked = false;
    rig.source->fastTick();
    spin(std::chrono::milliseconds(50));
    EXPECT_EQ(rig.sent.size(), 2);
    EXPECT_EQ(rig.fakes.processes->readCount(), 3);
}

// A share is the processor time between two readings over the time between them: readings
// too close are passed over, a reading long after the last one starts again with two, and so
// does the first sample after "processes" is wanted anew.
TEST(ExtrasSource, SharesFromReadingsHalfASecondToTenSecondsApart)
{
    ExtrasRig rig;
    const auto at = [](double seconds, quint64 cpuTicks) {
        return ProcessSnapshot{seconds, 100, {tableRow(1, cpuTicks)}};
    };
    rig.fakes.processes->setScript({at(100, 0), at(101, 100), at(101.2, 110), at(104, 250), at(120, 1850),
                                    at(121, 1870), at(122, 1900), at(123, 1910)});
    struct Step {
        const char *what;
        bool wantAnew;
        int reads;
        double cpu;
    };
    const Step steps[] = {
        {"first: two readings a moment apart", false, 2, 100},
        {"0.2 s later: passed over", false, 3, 100},
        {"3 s after the one before", false, 4, 50},
        {"16 s later: two readings again", false, 6, 20},
        {"wanted anew: two readings again", true, 8, 10},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.wantAnew) {
            rig.want({});
            rig.want({"processes"});
        }
        rig.source->sampleProcesses();
        ASSERT_TRUE(waitUntil([&] { return rig.fakes.processes->readCount() == step.reads; }));
        spin(std::chrono::milliseconds(30));
        EXPECT_EQ(rig.fakes.processes->readCount(), step.reads);
        ASSERT_EQ(rig.source->extras().processes.size(), 1);
        EXPECT_DOUBLE_EQ(rig.source->extras().processes.first().cpu, step.cpu);
    }
}

TEST(ExtrasSource, WantedChangedStartsTheNewKeysWork)
{
    struct Row {
        QStringList before, after;
        bool pings, readsBackup;
        int recentStarts, recentStops;
        bool sends;
    };
    const Row rows[] = {
        {{}, {"net"}, true, false, 0, 0, true},
        {{}, {"backup"}, false, true, 0, 0, true},
        {{}, {"recent"}, false, false, 1, 0, true},
        {{"recent", "net"}, {"net"}, false, false, 0, 1, false},
        {{}, {"nas"}, false, false, 0, 0, true},
        {{}, {"processes", "clipboard"}, false, false, 0, 0, true},
        {{"net", "backup"}, {"backup", "net"}, false, false, 0, 0, false},
        {{"clipboard"}, {}, false, false, 0, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.before.join(',').toStdString() << " -> "
                                        << row.after.join(',').toStdString());
        ExtrasRig rig;
        rig.linked = false; // nothing here asks for a tablet
        rig.fakes.setToolOutput("ping", "time=3.25 ms");
        rig.source->wanted = QSet<QString>(row.before.cbegin(), row.before.cend());
        rig.source->sendIfChanged();
        rig.sent.clear();
        // Any send attempt from here on finds a changed record.
        rig.nas = NASInfo{};
        rig.want(row.after);
        EXPECT_EQ(!rig.sent.isEmpty(), row.sends);
        EXPECT_EQ(rig.fakes.recentQuery->starts, row.recentStarts);
        EXPECT_EQ(rig.fakes.recentQuery->stops, row.recentStops);
        if (row.readsBackup)
            EXPECT_TRUE(waitUntil([&] { return rig.source->extras().backup.has_value(); }));
        if (row.pings)
            EXPECT_TRUE(waitUntil([&] { return rig.source->extras().net->pingMs == 3.25; }));
        spin(std::chrono::milliseconds(20));
        EXPECT_EQ(ran(rig, "ping"), row.pings);
        EXPECT_EQ(rig.fakes.processes->readCount(), 0) << "newly wanted processes wait for the next tick";
        EXPECT_EQ(rig.source->extras().backup.has_value(), row.readsBackup);
    }
}

TEST(ExtrasSource, SendsOnlyWhatChangedAndCountsASendWithNoLink)
{
    ExtrasRig rig;
    rig.linked = false;
    rig.source->sendIfChanged();
    rig.source->sendIfChanged();
    EXPECT_EQ(rig.sent.size(), 1);
    ASSERT_TRUE(rig.source->lastSent());
    EXPECT_EQ(*rig.source->lastSent(), rig.source->extras());

    NASInfo box;
    box.name = QStringLiteral("box");
    rig.nas = box;
    rig.source->sendIfChanged();
    ASSERT_EQ(rig.sent.size(), 2);
    EXPECT_EQ(rig.sentOf<msg::Extras>().last().value.nas->name, "box");
    // The record starts with a network check holding the stored outages, and nothing else.
    EXPECT_TRUE(rig.source->extras().net.has_value());
    EXPECT_FALSE(rig.source->extras().backup.has_value());
}

TEST(ExtrasSource, ResendAllSendsEverythingInOrder)
{
    ExtrasRig rig;
    rig.source->sendIfChanged();
    rig.sent.clear();
    rig.source->resendAll();
    EXPECT_EQ(rig.kinds(), (QStringList{"extras", "recentFiles", "downloads"}));

    rig.source->wanted = {"clipboard"};
    rig.fakes.clipboard->copyFromOutside(QStringLiteral("copied"));
    rig.source->clipboardTick();
    rig.sent.clear();
    rig.source->resendAll();
    EXPECT_EQ(rig.kinds(), (QStringList{"extras", "clipboard", "recentFiles", "downloads"}));
    EXPECT_EQ(rig.sentOf<msg::Clipboard>().first().value.text, "copied");
}

// Only a listed process is asked to end, and only while its id still names the process that
// was listed: the table is given the start time from the reading that made the list.
TEST(ExtrasSource, QuitEndsOnlyAListedProcessThatIsStillTheSame)
{
    ExtrasRig rig;
    FakeProcessTable &table = *rig.fakes.processes;
    rig.source->applyProcesses({ListedProcess{ProcInfo{812, "hog", 50, 1, std::nullopt}, 5},
                                ListedProcess{ProcInfo{1, "init", 0, 1, std::nullopt}, 0}});
    table.running = {{812, 9}, {813, 7}, {1, 0}};
    for (const qint32 pid : {1, 0, -1, -812, 813})
        rig.source->handle(msg::Quit{pid});
    EXPECT_TRUE(table.asked.isEmpty());

    // Id 812 now names a process that started later.
    rig.source->handle(msg::Quit{812});
    EXPECT_EQ(table.asked, (QList<std::pair<qint32, quint64>>{{812, 5}}));
    EXPECT_TRUE(table.terminated.isEmpty());

    table.running[812] = 5;
    rig.source->handle(msg::Quit{812});
    EXPECT_EQ(table.terminated, QList<qint32>{812});
    EXPECT_TRUE(rig.sent.isEmpty());
    // A second later the table is read again and the record goes out.
    ASSERT_TRUE(waitUntil([&] { return table.readCount() > 0; }, std::chrono::seconds(3)));
    EXPECT_EQ(rig.kinds(), QStringList{"extras"});
}

TEST(ExtrasSource, ProcessesKeepTheFirstEightNamedAfterTheirApplications)
{
    ExtrasRig rig;
    rig.fakes.workspace->processApps.insert(5, QStringLiteral("org.gnome.Nautilus"));
    rig.fakes.workspace->setInstalled({InstalledApp{"org.gnome.Nautilus", "파일", {}, {}, {}, {}}});
    QList<ListedProcess> ranked;
    for (qint32 pid = 1; pid <= 10; ++pid)
        ranked.append(ListedProcess{ProcInfo{pid, QStringLiteral("p%1").arg(pid), 0, 0, std::nullopt}, quint64(pid)});
    rig.source->applyProcesses(ranked);
    QList<qint32> pids;
    for (const ProcInfo &p : rig.source->extras().processes)
        pids.append(p.pid);
    EXPECT_EQ(pids, (QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8}));
    const ProcInfo &app = rig.source->extras().processes.at(4);
    EXPECT_EQ(app.bundleID, "org.gnome.Nautilus");
    EXPECT_EQ(app.name, "파일");
    EXPECT_FALSE(rig.source->extras().processes.first().bundleID);
    // A process cut from the list can no longer be ended.
    rig.fakes.processes->running = {{9, 9}};
    rig.source->handle(msg::Quit{9});
    EXPECT_TRUE(rig.fakes.processes->asked.isEmpty());
}

// A check that outlasts the 10 s tick: the ticks meanwhile start none and apply nothing.
TEST(ExtrasSource, OnePingCheckAtATime)
{
    struct Gate {
        QMutex mutex;
        QWaitCondition opened;
        bool open = false;
        QList<qint64> limits;
    };
    auto gate = std::make_shared<Gate>();
    const auto release = [gate] {
        QMutexLocker lock(&gate->mutex);
        gate->open = true;
        gate->opened.wakeAll();
    };
    const auto runs = [gate] {
        QMutexLocker lock(&gate->mutex);
        return gate->limits.size();
    };
    // Opened whatever happens, so the worker never keeps the source from going.
    const auto opened = qScopeGuard(release);

    ExtrasRig rig;
    ExtrasPlatform platform = rig.fakes.platform();
    platform.runTool = [gate](const QString &, const QStringList &, qint64 limit) {
        QMutexLocker lock(&gate->mutex);
        gate->limits.append(limit);
        while (!gate->open)
            gate->opened.wait(&gate->mutex);
        return ToolOutput{QStringLiteral("time=1.5 ms"), 0};
    };
    rig.make(platform);
    rig.source->wanted = {"net"};
    for (int tick = 0; tick < 3; ++tick) {
        rig.source->pingTick();
        spin(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(runs(), 1);
    EXPECT_TRUE(rig.source->pingRunning());
    EXPECT_EQ(rig.source->fails(), 0);
    EXPECT_FALSE(rig.source->extras().net->pingMs);

    release();
    ASSERT_TRUE(waitUntil([&] { return rig.source->extras().net->pingMs == 1.5; }));
    EXPECT_FALSE(rig.source->pingRunning());
    rig.source->pingTick();
    ASSERT_TRUE(waitUntil([&] { return runs() == 2; }));
    QMutexLocker lock(&gate->mutex);
    EXPECT_EQ(gate->limits, (QList<qint64>{8000, 8000}));
}

} // namespace
