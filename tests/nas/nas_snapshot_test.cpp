#include "nas_rig.h"

#include <QJsonDocument>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

// The directory is a string literal joined at compile time. If the file can't be read, the result
// is an empty object, and the comparisons fail rather than this function.
QJsonObject recordedAnswers()
{
    QFile file(QStringLiteral(KEST_TEST_DATA "/answers.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Written out by hand as the counterpart of the recorded answers. The load figures are left unset
// on purpose, since a first snapshot with no tablet linked has none.
NASInfo expectedSnapshot()
{
    NASInfo e;
    e.name = QStringLiteral("DS920+");
    e.temp = 41;
    // Numbered volumes come in number order, 2 before 10, and the named one last. The final figure
    // is total minus used and may go below zero: -500 of 1000 means 1500 used.
    e.volumes = {{QStringLiteral("볼륨 2"), true, 3999688294400, 2999688294400},
                 {QStringLiteral("볼륨 10"), true, 8001563222016, 6000781611008},
                 {QStringLiteral("캐시"), true, 1000, -500}};
    e.disks = {{QStringLiteral("Drive 1"), 35.0, QStringLiteral("normal")},
               {QStringLiteral("sata2"), 36.5, QStringLiteral("normal")},
               {QStringLiteral("디스크"), std::nullopt, QString()}};
    // An empty status and an absent last run are different results: the first is an empty string,
    // the second holds no value.
    e.tasks = {{QStringLiteral("Hyper Backup to C2"), QStringLiteral("backingup"), QStringLiteral("done")},
               {QStringLiteral("백업"), QStringLiteral("backupable"), QStringLiteral("2026-04-29 03:00")},
               {QStringLiteral("No id"), QStringLiteral("waiting"), std::nullopt},
               {QStringLiteral("Photos"), QString(), std::nullopt},
               {QStringLiteral("Five"), QString(), std::nullopt},
               {QStringLiteral("Six"), QString(), std::nullopt}};
    // Quotas are in units of 1,048,576 bytes: 1024 of them make 1073741824, and 2.5 make 2621440.
    e.shares = {{QStringLiteral("homes"), 1073741824, QStringLiteral("2")},
                {QStringLiteral("photo"), 2621440, QStringLiteral("10")}};
    return e;
}

struct NasSnapshot : ::testing::Test {
    NasRig rig;
    void SetUp() override
    {
        ASSERT_TRUE(rig.dsm.running());
        rig.dsm.setScenario(recordedAnswers());
        rig.configure();
    }
};

TEST_F(NasSnapshot, RecordHoldsWhatTheNasServed)
{
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    ASSERT_TRUE(nas.info().has_value());
    const NASInfo expected = expectedSnapshot();
    const NASInfo &got = *nas.info();
    // The parts are compared one by one first, so that a failure shows which part differs; the
    // comparison of whole records then covers the remaining fields.
    EXPECT_EQ(got.name, expected.name);
    EXPECT_EQ(got.temp, expected.temp);
    EXPECT_TRUE(got.volumes == expected.volumes);
    EXPECT_TRUE(got.disks == expected.disks);
    EXPECT_TRUE(got.tasks == expected.tasks);
    EXPECT_TRUE(got.shares == expected.shares);
    EXPECT_TRUE(got == expected) << "load figures stay absent until a poll while monitoring";

    // Six status requests, for the first six tasks in answer order, then the share list.
    QStringList asked;
    for (const QString &line : rig.dsm.requests())
        if (line.contains(QStringLiteral("method=status&task_id=")))
            asked.append(line.section(QStringLiteral("task_id="), 1).section(QLatin1Char('&'), 0, 0));
    // The task without an id is asked for as -1 and keeps its place in the order.
    EXPECT_EQ(asked, QStringList({"1", "2", "-1", "4", "5", "6"}));
    EXPECT_TRUE(rig.dsm.requests().constLast().contains(
        QStringLiteral("api=SYNO.Core.Share&version=1&method=list&shareType=all&additional=%5B%22share_quota%22%2C%22volume_status%22%5D&_sid=")));
    // This share is missing from the expected sizes, yet its volume number is still kept.
    EXPECT_EQ(nas.shareVolumes().value(QStringLiteral("video")), QStringLiteral("10"));
}

TEST_F(NasSnapshot, LoadIsPolledOnlyWhileALinkedTabletWantsItAndSurvivesTheNextSnapshot)
{
    // Has to come before make(), which hands the monitor a copy of the timings.
    rig.timings.utilizationPeriod = std::chrono::milliseconds(50);
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    nas.setMonitoring(true);
    // Room for about six periods of 50 ms, so a timer left running would show up in the count.
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(rig.dsm.count(QStringLiteral("SYNO.Core.System.Utilization")), 0) << "no tablet is linked";
    EXPECT_FALSE(nas.utilTimer()->isActive()) << "a poll that does nothing wakes nothing";

    nas.setTabletLinked(true);
    EXPECT_TRUE(nas.utilTimer()->isActive());
    ASSERT_TRUE(waitUntil([&] { return nas.info()->cpu.has_value(); })) << "waited for a load poll";
    EXPECT_EQ(nas.info()->cpu, 0.2);
    EXPECT_EQ(nas.info()->memory, 0.4);
    EXPECT_EQ(nas.info()->memoryTotal, 4145451008);
    EXPECT_EQ(nas.info()->rx, 1000);
    EXPECT_EQ(nas.info()->tx, 2000);
    EXPECT_EQ(nas.info()->diskBusy, 0.07);
    ASSERT_TRUE(waitUntil([&] { return rig.dsm.count(QStringLiteral("SYNO.Core.System.Utilization")) >= 3; }))
        << "waited for the timer's polls";

    // A new snapshot keeps the last load figures, even with the poll stopped.
    nas.setMonitoring(false);
    EXPECT_FALSE(nas.utilTimer()->isActive());
    // Lets a poll already under way when monitoring stopped reach the NAS before the count is
    // taken; otherwise it would look like a new one.
    spin(std::chrono::milliseconds(100));
    const int polls = rig.dsm.count(QStringLiteral("SYNO.Core.System.Utilization"));
    ASSERT_TRUE(rig.refresh());
    EXPECT_EQ(nas.info()->cpu, 0.2);
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(rig.dsm.count(QStringLiteral("SYNO.Core.System.Utilization")), polls);
}

// With the period far off, every poll seen is one asked for at once: when a tablet links
// while "nas" is wanted, or "nas" becomes wanted while one is linked. A refresh polls too,
// but only while a linked tablet wants the figures.
TEST_F(NasSnapshot, ALinkingTabletGetsFreshLoadAtOnce)
{
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    struct Step {
        const char *name;
        std::function<void()> change;
        int polls;
        bool ticking;
    };
    // The steps run in order on one monitor, and each starts from the state the last one left.
    // `polls` is the number of requests that step adds, and `ticking` is whether the timer runs
    // afterwards. Linking twice adds nothing the second time, because only a change asks for a
    // poll.
    const Step steps[] = {
        {"wanted, nothing linked", [&] { nas.setMonitoring(true); }, 0, false},
        {"a tablet links", [&] { nas.setTabletLinked(true); }, 1, true},
        {"linked again", [&] { nas.setTabletLinked(true); }, 0, true},
        {"the last tablet leaves", [&] { nas.setTabletLinked(false); }, 0, false},
        {"a refresh with nothing linked", [&] { ASSERT_TRUE(rig.refresh()); }, 0, false},
        {"a tablet links again", [&] { nas.setTabletLinked(true); }, 1, true},
        {"a refresh with a tablet linked", [&] { ASSERT_TRUE(rig.refresh()); }, 1, true},
        {"no longer wanted", [&] { nas.setMonitoring(false); }, 0, false},
        {"wanted again", [&] { nas.setMonitoring(true); }, 1, true},
    };
    const auto polls = [&] { return rig.dsm.count(QStringLiteral("SYNO.Core.System.Utilization")); };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const int before = polls();
        step.change();
        if (step.polls > 0)
            EXPECT_TRUE(waitUntil([&] { return polls() == before + step.polls; })) << "waited for a load poll";
        // The wait above ends as soon as the expected number is reached. This pause gives a
        // surplus poll time to arrive, and is the whole check for steps that expect none.
        spin(std::chrono::milliseconds(200));
        EXPECT_EQ(polls() - before, step.polls);
        EXPECT_EQ(nas.utilTimer()->isActive(), step.ticking);
    }
}

TEST_F(NasSnapshot, NoModelNamesTheNasByTheAddressSettingAsWritten)
{
    QJsonObject answers = recordedAnswers();
    answers.remove(QStringLiteral("system"));
    answers.insert(QStringLiteral("storage"), QJsonObject());
    rig.dsm.setScenario(answers);
    const QString setting = rig.dsm.address() + QStringLiteral(", 127.0.0.1:1");
    rig.configure(setting);
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    EXPECT_EQ(nas.info()->name, setting);
    EXPECT_EQ(nas.info()->error, QStringLiteral("저장 공간은 관리자 계정이어야 보여요"));
    EXPECT_EQ(nas.info()->tasks.size(), 6) << "the note does not fail the snapshot";
}

} // namespace
