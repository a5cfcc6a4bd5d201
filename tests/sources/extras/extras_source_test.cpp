#include "extras_rig.h"

#include "platform/preference_keys.h"
#include "support/wait.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

const QString psLine = QStringLiteral("  812  37.5  204800 big cpu hog\n");

bool ran(const ExtrasRig &rig, const QString &program)
{
    return std::any_of(rig.fakes.toolRuns().cbegin(), rig.fakes.toolRuns().cend(),
                       [&](const QString &run) { return run.startsWith(program + u' '); });
}

TEST(ExtrasSource, SixTimersInTheirOrder)
{
    FakeExtrasPlatform fakes;
    ExtrasSource source(fakes.platform());
    QList<int> periods;
    for (QTimer *timer : source.timers()) {
        periods.append(timer->interval());
        EXPECT_TRUE(timer->isActive());
    }
    EXPECT_EQ(periods, (QList<int>{5'000, 3'000, 10'000, 600'000, 1'000, 60'000}));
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

// The 3 s tick starts the process listing and sends the record as it is; the listing's result
// leaves with the next tick.
TEST(ExtrasSource, FastTickSamplesThenSendsWhatItHas)
{
    ExtrasRig rig;
    rig.fakes.setToolOutput("ps", psLine);
    rig.source->wanted = {"processes"};
    rig.source->fastTick();
    ASSERT_EQ(rig.sent.size(), 1);
    EXPECT_TRUE(rig.sentOf<msg::Extras>().first().value.processes.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !rig.source->extras().processes.isEmpty(); }));
    EXPECT_EQ(rig.fakes.toolRuns(), QStringList{"ps -list"});
    rig.source->fastTick();
    ASSERT_EQ(rig.sent.size(), 2);
    EXPECT_EQ(rig.sentOf<msg::Extras>().last().value.processes.first().name, "big cpu hog");
    ASSERT_TRUE(waitUntil([&] { return rig.fakes.toolRuns().size() == 2; }));

    rig.linked = false;
    rig.source->fastTick();
    spin(std::chrono::milliseconds(50));
    EXPECT_EQ(rig.sent.size(), 2);
    EXPECT_EQ(rig.fakes.toolRuns().size(), 2);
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
        EXPECT_FALSE(ran(rig, "ps")) << "newly wanted processes wait for the next tick";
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

TEST(ExtrasSource, QuitEndsOnlyAListedProcess)
{
    ExtrasRig rig;
    rig.fakes.setToolOutput("ps", psLine);
    ProcInfo listed;
    listed.pid = 812;
    ProcInfo one;
    one.pid = 1;
    rig.source->applyProcesses({listed, one}, 0);
    for (const qint32 pid : {1, 0, -1, -812, 813})
        rig.source->handle(msg::Quit{pid});
    EXPECT_TRUE(rig.fakes.terminated->isEmpty());

    rig.source->handle(msg::Quit{812});
    EXPECT_EQ(*rig.fakes.terminated, QList<qint32>{812});
    EXPECT_TRUE(rig.sent.isEmpty());
    // A second later the list is read again and the record goes out.
    ASSERT_TRUE(waitUntil([&] { return ran(rig, "ps"); }, std::chrono::seconds(3)));
    EXPECT_EQ(rig.kinds(), QStringList{"extras"});
}

TEST(ExtrasSource, ProcessesKeepTheFirstEightWithoutTheLister)
{
    ExtrasRig rig;
    rig.fakes.workspace->processApps.insert(5, QStringLiteral("org.gnome.Nautilus"));
    rig.fakes.workspace->setInstalled({InstalledApp{"org.gnome.Nautilus", "파일", {}, {}, {}, {}}});
    QList<ProcInfo> parsed;
    for (qint32 pid = 1; pid <= 10; ++pid) {
        ProcInfo p;
        p.pid = pid;
        p.name = QStringLiteral("p%1").arg(pid);
        parsed.append(p);
    }
    rig.source->applyProcesses(parsed, 2);
    QList<qint32> pids;
    for (const ProcInfo &p : rig.source->extras().processes)
        pids.append(p.pid);
    EXPECT_EQ(pids, (QList<qint32>{1, 3, 4, 5, 6, 7, 8, 9}));
    const ProcInfo &app = rig.source->extras().processes.at(3);
    EXPECT_EQ(app.bundleID, "org.gnome.Nautilus");
    EXPECT_EQ(app.name, "파일");
    EXPECT_FALSE(rig.source->extras().processes.first().bundleID);
}

} // namespace
