/*
 * Checks how the status records are written as JSON, read back and compared. Where the exact text
 * matters, the expected JSON is spelled out; elsewhere a value is encoded, decoded and encoded
 * again, and both the values and the two texts have to agree. fullStatus supplies a well-filled
 * MacStatus, and tests that need a bad figure take a copy and spoil one field. Rejected input runs
 * through a table that pairs one JSON text with the verdict expected of decode.
 */
#include "protocol/model/status_records.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kest;
using namespace kest::json;

namespace {

// Sets each field that the order test looks for, because an unset optional leaves no key in the
// text. A key added to that test needs a value here too.
MacStatus fullStatus()
{
    MacStatus s;
    s.cpu = 0.25;
    s.gpu = 0.07;
    s.memory = 0.5;
    s.memoryUsedGB = 8;
    s.memoryTotalGB = 16;
    s.cpuUser = 0.2;
    s.cpuSystem = 0.05;
    s.memWiredGB = 2;
    s.memAppGB = 5.5;
    s.memCompressedGB = 0.5;
    s.memCacheGB = 3;
    s.memFreeGB = 4.25;
    s.gpuMemUsedGB = 1;
    s.gpuMemTotalGB = 2;
    s.chip = QStringLiteral("Example CPU @ 3.0GHz");
    s.netInBps = 248;
    // Zero, but set: the order test expects the key netOutBps, so a rate of 0 has to be written
    // and not treated as absent.
    s.netOutBps = 0;
    s.ip = QStringLiteral("192.168.1.20");
    s.interface = QStringLiteral("en2");
    // Two entries, so the array needs a separator: the literal in the order test runs up to the
    // comma after the first entry. Other tests change entries 0 and 1 by index.
    s.interfaces = QList<NetInterface>{
        {QStringLiteral("en2"), QStringLiteral("Ethernet"), QStringLiteral("192.168.1.20"), 248, 0},
        {QStringLiteral("en10"), QStringLiteral("en10"), QStringLiteral("10.0.0.3"), 0, 0},
    };
    s.name = QStringLiteral("작업실 맥");
    s.model = QStringLiteral("Mac14,2");
    s.uptime = 3600.5;
    return s;
}

// Goes value to text to value to text. The second encoding is compared byte for byte, so a loss
// that equal() does not notice still shows if it changes the text. ASSERT_TRUE returns from this
// helper only; the calling test carries on.
template<class T>
void expectRoundTrip(const T &v)
{
    const auto text = encode(v);
    ASSERT_TRUE(text);
    const auto back = decode<T>(*text);
    ASSERT_TRUE(back) << text->constData();
    EXPECT_TRUE(equal(*back, v)) << text->constData();
    EXPECT_EQ(encode(*back), text);
}

} // namespace

// Each key is searched with its quotes and colon, so "cpu" does not match "cpuUser", nor
// "interface" match "interfaces". A position has to be greater than the one before it; a missing
// key gives -1, which is never greater than last, so it fails too.
TEST(StatusRecords, StatusWritesFieldsInTableOrder)
{
    const auto text = encode(fullStatus());
    ASSERT_TRUE(text);
    const char *order[] = {"cpu",          "gpu",        "memory",       "memoryUsedGB", "memoryTotalGB",
                           "cpuUser",      "cpuSystem",  "memWiredGB",   "memAppGB",     "memCompressedGB",
                           "memCacheGB",   "memFreeGB",  "gpuMemUsedGB", "gpuMemTotalGB", "chip",
                           "netInBps",     "netOutBps",  "ip",           "interface",    "interfaces",
                           "name",         "model",      "uptime"};
    qsizetype last = -1;
    for (const char *key : order) {
        const qsizetype at = text->indexOf(QByteArray("\"") + key + "\":");
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_TRUE(text->contains(
        R"("interfaces":[{"bsd":"en2","name":"Ethernet","ip":"192.168.1.20","inBps":248,"outBps":0},)"));
    expectRoundTrip(fullStatus());
}

TEST(StatusRecords, FirstSampleShape)
{
    // No qualifying interface and no previous sample: rates and addresses are left out,
    // the interface list is written empty.
    MacStatus s;
    s.memoryTotalGB = 16;
    s.cpuUser = 0;
    s.cpuSystem = 0;
    // A list that is set but empty, which is a different state from no list at all.
    s.interfaces = QList<NetInterface>{};
    s.uptime = 10;
    const auto text = encode(s);
    ASSERT_TRUE(text);
    // cpu, memory and memoryUsedGB are not assigned above: they are plain members that start at 0
    // and are written anyway. The unset optionals, such as gpu and the rates, leave no key.
    EXPECT_EQ(*text, QByteArray(R"({"cpu":0,"memory":0,"memoryUsedGB":0,"memoryTotalGB":16,"cpuUser":0,)"
                                R"("cpuSystem":0,"interfaces":[],"uptime":10})"));
    expectRoundTrip(s);
    // Absent and empty must stay distinct in equal() as well, otherwise the round trip above could
    // lose the empty list without failing.
    MacStatus absentList = s;
    absentList.interfaces.reset();
    EXPECT_FALSE(equal(s, absentList));
}

// JSON has no way to write infinity or NaN, so encode has to return nothing for the whole record,
// even when the bad figure sits in a nested interface entry.
TEST(StatusRecords, NonFiniteFigureFailsTheStatus)
{
    MacStatus s = fullStatus();
    (*s.interfaces)[1].outBps = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(encode(s));
    // Starts from a fresh copy, so that the second failure can come from gpu alone and not from
    // the infinity set before.
    s = fullStatus();
    s.gpu = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(encode(s));
}

TEST(StatusRecords, OtherRecordsRoundTrip)
{
    expectRoundTrip(Volume{QStringLiteral("Macintosh HD"), true, 494384795648, 123456789012});
    expectRoundTrip(Battery{QStringLiteral("Magic Mouse"), 87, false, QStringLiteral("computermouse")});
    // The length 6 is passed explicitly. The first byte, 0x89, is not valid UTF-8 on its own, so
    // the icon cannot travel as raw text in the JSON.
    expectRoundTrip(AppInfo{QStringLiteral("메모"), QStringLiteral("org.example.notes"), QByteArray("\x89PNG\r\n", 6),
                            Date{7.25e8}});
    expectRoundTrip(CalEvent{QStringLiteral("회의"), Date{7.5e8}, Date{7.5e8 + 3600}, false, {1, 0.231, 0},
                             QStringLiteral("업무")});
    // A volume larger than 2^53 bytes keeps every digit.
    expectRoundTrip(Volume{QStringLiteral("big"), false, 9007199254740993LL, 9007199254740992LL});
}

TEST(StatusRecords, EmptyValuesAndDefaults)
{
    // An empty icon is still written, as "", whereas the unset lastUsed leaves no key.
    AppInfo app{QStringLiteral("Tool"), QStringLiteral("org.example.tool"), {}, std::nullopt};
    EXPECT_EQ(*encode(app), QByteArray(R"({"name":"Tool","bundleID":"org.example.tool","icon":""})"));
    // title and color are left alone, so the expected text below also pins their defaults: an
    // empty title and 0.5 for each color component.
    CalEvent event;
    event.start = Date{0};
    // One day (86400 seconds) before zero, and so before start: negative dates are written, and
    // the order of start and end is not checked.
    event.end = Date{-86400};
    event.allDay = true;
    event.calendar = QStringLiteral("생일");
    EXPECT_EQ(*encode(event),
              QByteArray(R"({"title":"","start":0,"end":-86400,"allDay":true,"color":[0.5,0.5,0.5],"calendar":"생일"})"));
    expectRoundTrip(event);
}

TEST(StatusRecords, ReadFailures)
{
    struct Case {
        const char *what;
        // A plain function pointer lets readers of different record types share one table. The
        // lambdas below convert to it because they capture nothing.
        bool (*read)(const QByteArray &);
        const char *json;
        bool ok;
    };
    auto status = [](const QByteArray &j) { return decode<MacStatus>(j).has_value(); };
    auto volume = [](const QByteArray &j) { return decode<Volume>(j).has_value(); };
    auto battery = [](const QByteArray &j) { return decode<Battery>(j).has_value(); };
    auto app = [](const QByteArray &j) { return decode<AppInfo>(j).has_value(); };
    auto event = [](const QByteArray &j) { return decode<CalEvent>(j).has_value(); };
    // Some cases sit right at a limit: 2.0 passes as a whole number while 1.5 does not,
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, and "AP8" has
    // three characters where padded Base64 comes in groups of four.
    const Case cases[] = {
        {"minimal status", status, R"({"cpu":0,"memory":0,"memoryUsedGB":0,"memoryTotalGB":8})", true},
        {"always-filled fields may be absent or null", status,
         R"({"cpu":0,"memory":0,"memoryUsedGB":0,"memoryTotalGB":8,"cpuUser":null,"interfaces":null})", true},
        {"cpu missing", status, R"({"memory":0,"memoryUsedGB":0,"memoryTotalGB":8})", false},
        {"interface entry without ip", status,
         R"({"cpu":0,"memory":0,"memoryUsedGB":0,"memoryTotalGB":8,"interfaces":[{"bsd":"en0","name":"x","inBps":0,"outBps":0}]})",
         false},
        {"interfaces not an array", status,
         R"({"cpu":0,"memory":0,"memoryUsedGB":0,"memoryTotalGB":8,"interfaces":{}})", false},
        {"integral double", volume, R"({"name":"a","isInternal":false,"totalBytes":2.0,"freeBytes":0})", true},
        {"fractional byte count", volume, R"({"name":"a","isInternal":false,"totalBytes":1.5,"freeBytes":0})", false},
        {"isInternal as 1", volume, R"({"name":"a","isInternal":1,"totalBytes":1,"freeBytes":0})", false},
        {"byte count beyond 64 bits", volume,
         R"({"name":"a","isInternal":true,"totalBytes":9223372036854775808,"freeBytes":0})", false},
        {"percent as text", battery, R"({"name":"a","percent":"50","charging":false,"symbol":"keyboard"})", false},
        {"charging missing", battery, R"({"name":"a","percent":50,"symbol":"keyboard"})", false},
        {"icon not Base64", app, R"({"name":"a","bundleID":"b","icon":"AP8"})", false},
        {"lastUsed null", app, R"({"name":"a","bundleID":"b","icon":"","lastUsed":null})", true},
        {"lastUsed as text", app, R"({"name":"a","bundleID":"b","icon":"","lastUsed":"2024-01-01"})", false},
        {"color with a text", event,
         R"({"title":"","start":0,"end":0,"allDay":false,"color":[1,"0",0],"calendar":"c"})", false},
        {"keys in any order, unknown ignored", event,
         R"({"calendar":"c","color":[1,0,0],"allDay":false,"end":0,"start":0,"title":"","extra":true})", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.read(QByteArray(c.json)), c.ok) << c.what;
}

TEST(StatusRecords, EqualityFollowsTheWireRules)
{
    // The first name spells é as e plus a combining accent, the second as one code point. The
    // strings differ in length, yet the records have to compare equal.
    Volume a{QString::fromUtf8("Cafe\xcc\x81"), false, 1, 0};
    Volume b{QString::fromUtf8("Caf\xc3\xa9"), false, 1, 0};
    EXPECT_EQ(a, b);
    b.freeBytes = 1;
    EXPECT_FALSE(a == b);
    // NaN is unequal to itself, and one nested NaN makes the whole status unequal to itself. Code
    // that compares statuses cannot assume that s == s holds.
    MacStatus s = fullStatus();
    (*s.interfaces)[0].inBps = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(s == s);
}
