/*
 * Tests the functions that turn parsed answers into parts of a record, without a monitor or a NAS.
 * Each test feeds small JSON objects straight in and looks at the values that come out, mainly for
 * missing fields, wrong types, numbers sent as text and figures out of range. The functions either
 * fill a record passed to them or return a value, so the tests share no state except the default
 * locale, which one of them changes and puts back.
 */
#include "nas/nas_source.h"
#include "nas/snapshot_parts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <gtest/gtest.h>

using namespace kest;

namespace {

// Malformed text, or JSON that is not an object, gives an empty object, so a typo in a literal
// looks like an answer with no fields.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(SnapshotParts, VolumesAreNamedByNumberAndOrderedNaturallyUnderAnyLocale)
{
    // Four of the six survive: volume 3 has no size and volume 4 no used figure, so both are
    // dropped. Numbers sent as text count, and a volume with neither path nor display name gets
    // the bare word.
    const QJsonObject storage = parse(R"({"volumes": [
        {"vol_path": "/volume10", "size": {"total": 10, "used": 4}},
        {"vol_path": "/volume2", "size": {"total": "20", "used": "25"}},
        {"display_name": "캐시", "size": {"total": 1, "used": 0}},
        {"size": {"total": 1, "used": 0}},
        {"vol_path": "/volume3"},
        {"vol_path": "/volume4", "size": {"total": 1}}]})");
    for (const char *locale : {"C", "ko_KR", "en_US"}) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        NASInfo record;
        snapshot::readStorage(record, storage);
        QStringList names;
        for (const Volume &v : record.volumes)
            names.append(v.name);
        // Comparing the names as plain text would put 10 before 2.
        EXPECT_EQ(names, QStringList({"볼륨", "볼륨 2", "볼륨 10", "캐시"}));
        ASSERT_EQ(record.volumes.size(), 4);
        EXPECT_EQ(record.volumes.at(1).freeBytes, -5) << "more used than total stays negative";
        EXPECT_TRUE(record.volumes.at(3).isInternal);
    }
    // The default locale belongs to the whole process, so without this later tests would run under
    // en_US.
    QLocale::setDefault(QLocale::c());

    NASInfo oneBad;
    // One entry that is not an object empties the whole list, valid volume included, and that in
    // turn brings on the missing-storage note.
    snapshot::readStorage(oneBad, parse(R"({"volumes": [{"vol_path": "/volume1", "size": {"total": 1, "used": 0}}, 7]})"));
    EXPECT_TRUE(oneBad.volumes.isEmpty());
    snapshot::noteMissingStorage(oneBad);
    EXPECT_EQ(oneBad.error, QStringLiteral("저장 공간은 관리자 계정이어야 보여요"));
    // The digits right after the prefix count and the rest of the path is ignored. The prefix is
    // case-sensitive.
    EXPECT_EQ(snapshot::volumeNumber(QStringLiteral("/volume12/photo")), QStringLiteral("12"));
    EXPECT_EQ(snapshot::volumeNumber(QStringLiteral("/Volume1")), std::nullopt);
}

TEST(SnapshotParts, SharesUseQuotasUnlessTooFewReportOne)
{
    struct Case {
        int names;
        int quotas;
        bool measures;
    };
    // The cases fit quotas < names / 2 in whole numbers: ten names need 5 quotas, three need 1,
    // and a single name needs none, so it is not measured.
    const Case cases[] = {{1, 0, false}, {2, 0, true}, {3, 0, true}, {3, 1, false}, {10, 4, true}, {10, 5, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.names << " names, " << c.quotas << " quotas");
        QJsonArray shares;
        for (int i = 0; i < c.names; ++i) {
            QJsonObject share{{"name", QStringLiteral("s%1").arg(i)}};
            if (i < c.quotas)
                share.insert("share_quota_used", 1);
            shares.append(share);
        }
        EXPECT_EQ(snapshot::readShares(QJsonObject{{"shares", shares}}).needsMeasuring(), c.measures);
    }
    // Zero and negative quotas count as not reported. The repeated name stays in the list twice
    // and keeps the quota of its first entry, 2.5 * 1,048,576 = 2621440, although the second has
    // none.
    const snapshot::ShareList list = snapshot::readShares(parse(R"({"shares": [
        {"name": "a", "vol_path": "/volume1", "share_quota_used": "2.5"},
        {"name": "b", "share_quota_used": 0},
        {"name": "c", "share_quota_used": -1},
        {"name": "a", "vol_path": "/volume12"}]})"));
    EXPECT_EQ(list.names, QStringList({"a", "b", "c", "a"}));
    EXPECT_EQ(list.quotas, (QMap<QString, qint64>{{"a", 2621440}}));
    EXPECT_EQ(list.volumes.value("a"), QStringLiteral("12")) << "a later share of the same name wins";
}

TEST(SnapshotParts, LoadFiguresFollowTheirSourcesAndStayFinite)
{
    struct Case {
        const char *answer;
        std::optional<double> cpu;
        std::optional<double> memory;
        std::optional<qint64> memoryTotal;
        std::optional<double> rx;
        std::optional<double> diskBusy;
    };
    // First case: 90 + 40 is 130 percent, capped at 1.0; 1000.9 * 1024 is cut to 1024921; rx comes
    // from the "total" device, not eth0. Second: an empty cpu object reads as 0, while network
    // figures without a "total" entry are absent. Third: the cpu sum overflows to infinity and the
    // memory total does not fit 64 bits, so both are absent.
    const Case cases[] = {
        {R"({"cpu": {"user_load": 90, "system_load": 40}, "memory": {"real_usage": 50, "total_real": 1000.9},
             "network": [{"device": "eth0", "rx": 1}, {"device": "total", "rx": 5}], "disk": {"total": {"utilization": 25}}})",
         1.0, 0.5, 1024921, 5.0, 0.25},
        {R"({"cpu": {}, "network": [{"device": "eth0", "rx": 1}]})", 0.0, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {R"({"cpu": {"user_load": 1e308, "system_load": 1e308}, "memory": {"total_real": 1e300}})", std::nullopt,
         std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {R"({})", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        NASInfo record;
        // Old figures are put in first, so an absent result proves that the call clears what the
        // answer lacks.
        record.cpu = record.memory = record.rx = record.tx = record.diskBusy = 0.3;
        record.memoryTotal = 7;
        snapshot::applyUtilization(record, parse(c.answer), NASSource::cpuLoadKeys);
        EXPECT_EQ(record.cpu, c.cpu);
        EXPECT_EQ(record.memory, c.memory);
        EXPECT_EQ(record.memoryTotal, c.memoryTotal);
        EXPECT_EQ(record.rx, c.rx);
        EXPECT_EQ(record.diskBusy, c.diskBusy);
    }
}

TEST(SnapshotParts, TasksAndDisksFallBackToTheirDefaults)
{
    // With no status in the second object, the state from the first is used. A last run that is
    // not a date is kept as it is.
    const NASInfo::Task named = snapshot::makeTask(parse(R"({"name": "T", "state": "listed"})"),
                                                   parse(R"({"last_bkp_time": "yesterday"})"));
    EXPECT_EQ(named.status, QStringLiteral("listed"));
    EXPECT_EQ(named.last, QStringLiteral("yesterday"));
    const NASInfo::Task unnamed = snapshot::makeTask(QJsonObject(), QJsonObject());
    EXPECT_EQ(unnamed.name, QStringLiteral("백업"));
    EXPECT_EQ(unnamed.status, QString());
    EXPECT_FALSE(unnamed.last.has_value());
    // An id sent as text is accepted; a missing one becomes -1.
    EXPECT_EQ(snapshot::taskId(parse(R"({"task_id": "12"})")), 12);
    EXPECT_EQ(snapshot::taskId(QJsonObject()), -1);
    // Values of the wrong type count as missing: a temperature in words is absent, and a numeric
    // status becomes an empty string.
    const NASInfo::Disk disk = snapshot::parseDisk(parse(R"({"temp": "hot", "status": 3})"));
    EXPECT_EQ(disk.name, QStringLiteral("디스크"));
    EXPECT_FALSE(disk.temp.has_value());
    EXPECT_EQ(disk.status, QString());
}

} // namespace
