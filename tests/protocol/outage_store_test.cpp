/*
 * Checks how a list of network outages is turned into bytes for a preference and read back.
 * encodeOutages trims the list and writes JSON; decodeOutages takes the stored QVariant and gives
 * an empty list for anything it can't read. The tests go from the limit on length and the exact
 * text to bad values, then through a real settings file and a Python reader.
 */
#include "protocol/model/outage_store.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace kest;
using Outage = NetCheck::Outage;

namespace {

// Outages 1…count, each lasting 5 s; the last one still open.
QList<Outage> outages(int count)
{
    // Outage i starts at i * 100.5, so the first runs from 100.5 to 105.5 and the second starts at
    // 201. Distinct starts let a test tell which entries were dropped.
    QList<Outage> list;
    for (int i = 1; i <= count; ++i)
        list.append(Outage{Date{i * 100.5}, i == count ? std::nullopt : std::optional<Date>(Date{i * 100.5 + 5})});
    return list;
}

} // namespace

TEST(OutageStore, KeepsTheTenNewest)
{
    const QByteArray bytes = encodeOutages(outages(11));
    const QList<Outage> back = decodeOutages(QVariant(bytes));
    ASSERT_EQ(back.size(), 10);
    // Of eleven outages the first is dropped, which leaves the one starting at 201 in front.
    EXPECT_EQ(back.first().start.seconds, 2 * 100.5); // the oldest one went
    EXPECT_FALSE(back.last().end);                   // the open one stays open
    EXPECT_TRUE(json::equal(back, outages(11).mid(1)));

    // A stored list longer than the store keeps reads back to the same ten.
    const QByteArray long_ = *json::encode(outages(12));
    // Here json::encode bypasses the trimming in encodeOutages, so all twelve are in the bytes and
    // decodeOutages itself has to drop the first two.
    EXPECT_TRUE(json::equal(decodeOutages(QVariant(long_)), outages(12).mid(2)));
}

TEST(OutageStore, WritesTheWireForm)
{
    const QList<Outage> list{Outage{Date{-10.5}, Date{5}}, Outage{Date{0}, std::nullopt}};
    // An open outage has no end key at all, not a null one.
    EXPECT_EQ(encodeOutages(list), QByteArray(R"([{"start":-10.5,"end":5},{"start":0}])"));
    EXPECT_EQ(encodeOutages({}), QByteArray("[]"));
    // A date that is no number cannot be stored: nothing to write.
    const QList<Outage> bad{Outage{Date{std::numeric_limits<double>::quiet_NaN()}, std::nullopt}};
    // Empty bytes are distinct from the "[]" of an empty list, so a failed encoding can be told
    // from having no outages.
    EXPECT_TRUE(encodeOutages(bad).isEmpty());
}

TEST(OutageStore, UnreadableValuesGiveAnEmptyList)
{
    const QByteArray valid = R"([{"start":1}])";
    struct Case {
        const char *why;
        QVariant stored;
        qsizetype expected;
    };
    // Only a byte array is read, so the same valid JSON held as a QString gives nothing. One bad
    // entry discards the whole list: the outage without a start also takes its valid neighbour
    // with it.
    const Case cases[] = {
        {"bytes", QVariant(valid), 1},
        {"missing", QVariant(), 0},
        {"text holding valid JSON", QVariant(QString::fromUtf8(valid)), 0},
        {"number", QVariant(3), 0},
        {"empty bytes", QVariant(QByteArray()), 0},
        {"not JSON", QVariant(QByteArray("garbage")), 0},
        {"an object", QVariant(QByteArray(R"({"start":1})")), 0},
        {"an outage without start", QVariant(QByteArray(R"([{"start":1},{"end":2}])")), 0},
        {"a date that is text", QVariant(QByteArray(R"([{"start":"1"}])")), 0},
        {"an empty array", QVariant(QByteArray("[]")), 0},
        {"unknown keys", QVariant(QByteArray(R"([{"start":1,"cause":"wifi"}])")), 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeOutages(c.stored).size(), c.expected) << c.why;
}

// The preference keeps the list as a data value, told apart from text by the settings file,
// and its bytes are plain JSON another reader understands.
TEST(OutageStore, SurvivesASettingsFileAndReadsInPython)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("helper.ini"));
    {
        // The inner scope destroys this QSettings, which writes its pending changes, before a
        // second object opens the same path.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QLatin1String(outagesPreferenceKey), encodeOutages(outages(11)));
        settings.setValue(QStringLiteral("asText"), QString::fromUtf8(encodeOutages(outages(3))));
    }
    QSettings settings(path, QSettings::IniFormat);
    const QVariant stored = settings.value(QLatin1String(outagesPreferenceKey));
    EXPECT_EQ(stored.typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(json::equal(decodeOutages(stored), outages(11).mid(1)));
    EXPECT_TRUE(decodeOutages(settings.value(QStringLiteral("asText"))).isEmpty());

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty()) << "python3 is installed by scripts/install-deps.sh";
    // parse_constant is called for NaN and the infinities, which Python would otherwise accept.
    // Comparing exact types keeps out booleans, which are a kind of int in Python. Only the last
    // outage may lack an end.
    const char *script = R"(
import json, sys
def refuse(name): raise ValueError(name)
items = json.loads(sys.stdin.buffer.read().decode("utf-8"), parse_constant=refuse)
assert isinstance(items, list)
for o in items:
    assert isinstance(o, dict) and set(o) <= {"start", "end"}
    assert all(type(v) in (int, float) for v in o.values())
assert "end" not in items[-1] and all("end" in o for o in items[:-1])
print(len(items), items[0]["start"])
)";
    QProcess proc;
    proc.start(python, {QStringLiteral("-c"), QString::fromUtf8(script)});
    ASSERT_TRUE(proc.waitForStarted());
    proc.write(stored.toByteArray());
    // The script reads to end of input, so it would wait forever if the channel stayed open.
    proc.closeWriteChannel();
    ASSERT_TRUE(proc.waitForFinished(30000));
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().constData();
    // Ten outages are left and the first starts at 2 * 100.5, which is written without a fraction
    // and so prints as 201.
    EXPECT_EQ(proc.readAllStandardOutput().trimmed(), QByteArray("10 201"));
}
