#include "nas_rig.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

// Three shares without quotas, so every snapshot hands them to the measurement.
QJsonObject sharesScenario(const QJsonObject &sizes, const QString &third = QStringLiteral("big"))
{
    // `third` sits on volume 2 and the others on volume 1, so the expected record can tell volume
    // numbers apart. Changing its name alters the set of names but not how many there are.
    return {{"shares", QJsonArray{QJsonObject{{"name", "사진 백-업"}, {"vol_path", "/volume1"}},
                                  QJsonObject{{"name", "docs"}, {"vol_path", "/volume1"}},
                                  QJsonObject{{"name", third}, {"vol_path", "/volume2"}}}},
            {"storage", QJsonObject{{"disks", QJsonArray{QJsonObject{{"name", "d"}}}}}},
            {"dirSize", sizes}};
}

QJsonObject finishing()
{
    // `polls` is how many status answers come back unfinished before the size: 2 for the first
    // folder means three status requests. Both names used for the third share have an entry.
    return {{"/사진 백-업", QJsonObject{{"polls", 2}, {"size", 300}}},
            {"/docs", QJsonObject{{"polls", 0}, {"size", 100}}},
            {"/big", QJsonObject{{"polls", 1}, {"size", 5000}}},
            {"/new", QJsonObject{{"polls", 0}, {"size", 7}}}};
}

struct NasShareSizes : ::testing::Test {
    NasRig rig;
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test waits on a NAS that
        // did not start.
        ASSERT_TRUE(rig.dsm.running());
        rig.configure();
    }
    // A running total for the life of the fake. Making a new monitor does not reset it, which is
    // why the restart test expects 3, then 6, then 9.
    int starts() const { return rig.dsm.count(QStringLiteral("method=start")); }
    // A refresh, then the measurement it may have started.
    void refreshAndMeasure()
    {
        ASSERT_TRUE(rig.refresh());
        // Returns at once if the refresh started no measurement. This relies on the flag being up
        // by the time a refresh that needs one has finished.
        ASSERT_TRUE(waitUntil([&] { return !rig.nas->measuringShares(); }, std::chrono::seconds(30)));
    }
};

TEST_F(NasShareSizes, FoldersAreMeasuredOneAtATimeAndTheCacheOutlivesARestart)
{
    rig.dsm.setScenario(sharesScenario(finishing()));
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    EXPECT_TRUE(nas.measuringShares());
    EXPECT_TRUE(nas.info()->measuring);
    ASSERT_TRUE(waitUntil([&] { return !nas.measuringShares(); }, std::chrono::seconds(30)));

    // Largest first, whatever the order of the listing.
    const QList<NASInfo::Share> expected{{"big", 5000, QStringLiteral("2")},
                                         {"사진 백-업", 300, QStringLiteral("1")},
                                         {"docs", 100, QStringLiteral("1")}};
    EXPECT_TRUE(nas.info()->shares == expected);
    EXPECT_FALSE(nas.info()->measuring);
    EXPECT_EQ(starts(), 3);
    EXPECT_FALSE(rig.dsm.logText().contains(QStringLiteral("OVERLAP")));
    const QVariantMap stored = rig.preferences->value(QString::fromLatin1(prefkey::nasShareSizes)).toMap();
    EXPECT_EQ(stored.value(QStringLiteral("big")).toLongLong(), 5000);
    EXPECT_EQ(rig.preferences->value(QString::fromLatin1(prefkey::nasShareSizesAt)).toDateTime(), rig.now);

    // The folder name reaches the NAS with every character but letters and digits escaped.
    const QString start = rig.dsm.lines({QStringLiteral("GET /webapi/entry.cgi?api=SYNO.FileStation.DirSize&version=2&method=start")}).first();
    EXPECT_TRUE(start.contains(QStringLiteral("path=%5B%22%2F%EC%82%AC%EC%A7%84%20%EB%B0%B1")));
    const QUrlQuery query(QUrl(start.section(QLatin1Char(' '), 1, 1)));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded), QStringLiteral("[\"/사진 백-업\"]"));

    // A restart within six hours lists the cached sizes and measures nothing.
    rig.make();
    ASSERT_TRUE(rig.refreshed());
    EXPECT_FALSE(rig.nas->measuringShares());
    EXPECT_TRUE(rig.nas->info()->shares == expected);
    EXPECT_EQ(starts(), 3);

    // Six hours later, or with another set of shares, it measures again.
    rig.now = rig.now.addSecs(21'599);
    refreshAndMeasure();
    EXPECT_EQ(starts(), 3);
    // 21,599 s was one second short of six hours; these two make it 21,601, so all three folders
    // are measured again.
    rig.now = rig.now.addSecs(2);
    refreshAndMeasure();
    EXPECT_EQ(starts(), 6);
    // The clock stands still from here, so the changed name alone brings on the new measurement.
    rig.dsm.setScenario(sharesScenario(finishing(), QStringLiteral("new")));
    refreshAndMeasure();
    EXPECT_EQ(starts(), 9);
    EXPECT_EQ(rig.nas->shareSizes().keys(), QStringList({"docs", "new", "사진 백-업"})) << "names no longer listed go";
}

TEST_F(NasShareSizes, AFolderThatNeverFinishesIsStoppedAndSkipped)
{
    // At -1 the folder stays unfinished: the monitor gives up after 300 status requests and sends
    // one stop. A start answer without a task id leads to neither.
    QJsonObject sizes = finishing();
    sizes.insert("/big", QJsonObject{{"polls", -1}});
    sizes.insert("/docs", QJsonObject{{"noTaskId", true}});
    rig.dsm.setScenario(sharesScenario(sizes));
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    ASSERT_TRUE(waitUntil([&] { return !nas.measuringShares(); }, std::chrono::seconds(60)));

    EXPECT_EQ(rig.dsm.count(QStringLiteral("method=status")), 3 + 300) << "3 for the first folder, 300 for the last";
    EXPECT_EQ(rig.dsm.count(QStringLiteral("method=stop")), 1);
    EXPECT_EQ(nas.shareSizes(), (QMap<QString, qint64>{{"사진 백-업", 300}}));
    // The folders without a size keep the sets apart, so the next snapshot measures again.
    rig.dsm.setScenario(sharesScenario(finishing()));
    // No time has passed, so age would keep the cache; one saved name against three listed ones is
    // what triggers this.
    refreshAndMeasure();
    EXPECT_EQ(nas.shareSizes().size(), 3);
}

TEST_F(NasShareSizes, TheMeasurementWritesIntoAFailureRecordAndEndsIt)
{
    QJsonObject scenario = sharesScenario(finishing());
    // Holds up the start of a folder so that the measurement is still running when the next
    // refresh fails.
    scenario.insert("delay", QJsonObject{{"SYNO.FileStation.DirSize.start", 1}});
    rig.dsm.setScenario(scenario);
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    ASSERT_TRUE(nas.measuringShares());
    // The NAS goes away while the first folder is measured.
    scenario.insert("bodies", QJsonObject{{"SYNO.Core.System.info", "down"}});
    rig.dsm.setScenario(scenario);
    ASSERT_TRUE(rig.refresh());
    EXPECT_TRUE(nas.info()->error.has_value());
    EXPECT_TRUE(nas.measuringShares()) << "a failed refresh does not stop the measurement";
    ASSERT_TRUE(waitUntil([&] { return !nas.measuringShares(); }, std::chrono::seconds(30)));
    // The end of the measurement has to clear the flag in the failure record too, and leave its
    // error in place.
    EXPECT_FALSE(nas.info()->measuring);
    EXPECT_TRUE(nas.info()->error.has_value());
}

} // namespace
