/*
 * Checks how the extras record and the records nested in it are written, read and compared. Two
 * builders fill a sample with both present and absent optionals, and the tests either compare its
 * bytes with literal JSON, send it through encode and decode, or change one field in a fresh copy.
 * Comparison goes through the equal function instead of an operator. The read tables cover refused
 * input, and the last test covers the identity of a render job.
 */
#include "protocol/model/extras_records.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kest;
using json::decode;
using json::encode;
using json::equal;

namespace {

// Fills each NAS figure and leaves only the error unset, so the sample covers the success form.
NASInfo sampleNas()
{
    NASInfo nas;
    nas.name = QStringLiteral("DS920+");
    nas.temp = 41;
    nas.volumes = {Volume{QStringLiteral("볼륨 1"), true, 4000, 1500}};
    // The second disk has no temperature, so its temp key disappears, but its status is a plain
    // string and is written as "" even when empty.
    nas.disks = {NASInfo::Disk{QStringLiteral("Drive 1"), 35.5, QStringLiteral("normal")},
                 NASInfo::Disk{QStringLiteral("디스크"), std::nullopt, QString()}};
    nas.tasks = {NASInfo::Task{QStringLiteral("백업"), QStringLiteral("waiting"), QStringLiteral("done")}};
    nas.shares = {NASInfo::Share{QStringLiteral("home"), 1572864, QStringLiteral("1")},
                  NASInfo::Share{QStringLiteral("web"), 10, std::nullopt}};
    nas.measuring = true;
    nas.cpu = 1;
    nas.memory = 0.25;
    // 8589934592 is 2 to the power 33, too large for 32 bits, so a narrowed field would show up in
    // the written JSON.
    nas.memoryTotal = 8589934592;
    nas.diskBusy = 0.5;
    nas.rx = 1024.5;
    nas.tx = 2;
    return nas;
}

// Each optional field is left out in at least one place or filled in another, so one record shows
// both forms. Tests that alter the sample call this again to start from a fresh value.
Extras sampleExtras()
{
    Extras e;
    e.appTime = {AppTime{QStringLiteral("org.gnome.Terminal"), QStringLiteral("터미널"), 35}};
    e.processes = {ProcInfo{812, QStringLiteral("a b c"), 37.5, 200, std::nullopt},
                   ProcInfo{9, QStringLiteral("x"), 0.5, 1.25, QStringLiteral("org.x")}};
    // The second outage has no end, so only its start is written. Dates are written as plain
    // numbers, and negative and fractional ones must survive.
    e.net = NetCheck{12.345, QStringLiteral("203.0.113.7"),
                     {NetCheck::Outage{Date{-10}, Date{5.5}}, NetCheck::Outage{Date{100}, std::nullopt}}};
    // The interval is not named here, so it keeps its default and appears as 3600 in the expected
    // JSON. The member is called auto_ because auto is a C++ keyword; its JSON key is auto.
    e.backup = BackupInfo{.last = Date{700000000.5}, .auto_ = true, .running = false, .progress = 0.25};
    // The first reading is absent, so only gpu is written. The two fan lists have different
    // lengths, and neither writing nor reading requires them to match.
    e.thermals = Thermals{std::nullopt, 61.5, {1200, 0}, {6000}};
    e.renders = {RenderJob{QStringLiteral("Motion"), QStringLiteral("Export 1"), 0.5, std::nullopt}};
    // A default-constructed QString inside the optional status still counts as a value and is
    // written as "", unlike the std::nullopt progress beside it, whose key is dropped.
    e.fcpTasks = QList<RenderJob>{
        RenderJob{QStringLiteral("Final Cut Pro"), QStringLiteral("Share"), std::nullopt, QString()}};
    e.nas = sampleNas();
    return e;
}

} // namespace

// Compares exact bytes, which fixes key names and order. Lists that are not optional are written
// even when empty, while unset optionals leave no key.
TEST(ExtrasRecords, WritesFieldsInOrderUnderTheirNames)
{
    struct Case {
        std::optional<QByteArray> written;
        const char *expected;
    };
    const Case cases[] = {
        {encode(Extras{}), R"({"appTime":[],"processes":[],"renders":[]})"},
        {encode(sampleExtras()),
         R"({"appTime":[{"bundleID":"org.gnome.Terminal","name":"터미널","seconds":35}],)"
         R"("processes":[{"pid":812,"name":"a b c","cpu":37.5,"memMB":200},)"
         R"({"pid":9,"name":"x","cpu":0.5,"memMB":1.25,"bundleID":"org.x"}],)"
         R"("net":{"pingMs":12.345,"ip":"203.0.113.7","outages":[{"start":-10,"end":5.5},{"start":100}]},)"
         R"("backup":{"last":700000000.5,"auto":true,"running":false,"progress":0.25,"interval":3600},)"
         R"("thermals":{"gpu":61.5,"fans":[1200,0],"fanMax":[6000]},)"
         R"("renders":[{"app":"Motion","title":"Export 1","progress":0.5}],)"
         R"("fcpTasks":[{"app":"Final Cut Pro","title":"Share","status":""}],)"
         R"("nas":{"name":"DS920+","temp":41,"volumes":[{"name":"볼륨 1","isInternal":true,"totalBytes":4000,"freeBytes":1500}],)"
         R"("disks":[{"name":"Drive 1","temp":35.5,"status":"normal"},{"name":"디스크","status":""}],)"
         R"("tasks":[{"name":"백업","status":"waiting","last":"done"}],)"
         R"("shares":[{"name":"home","used":1572864,"volume":"1"},{"name":"web","used":10}],)"
         R"("measuring":true,"cpu":1,"memory":0.25,"memoryTotal":8589934592,"diskBusy":0.5,"rx":1024.5,"tx":2}})"},
        // Final Cut Pro runs without a task list: the key stays, holding [].
        {encode(Extras{.fcpTasks = QList<RenderJob>{}}),
         R"({"appTime":[],"processes":[],"renders":[],"fcpTasks":[]})"},
        // The helper's start-up record: net without pingMs and ip.
        {encode(Extras{.net = NetCheck{}}), R"({"appTime":[],"processes":[],"net":{"outages":[]},"renders":[]})"},
        // A backup that could not be read.
        {encode(BackupInfo{}), R"({"auto":false,"running":false,"interval":3600})"},
        // A failed NAS refresh.
        {encode(NASInfo{.error = QStringLiteral("NAS에 연결할 수 없어요")}),
         R"({"name":"","volumes":[],"disks":[],"tasks":[],"shares":[],"measuring":false,"error":"NAS에 연결할 수 없어요"})"},
    };
    // The records were encoded while the table was built, so a failed encode shows up here as an
    // empty optional and must stop the test before it is dereferenced.
    for (const auto &c : cases) {
        ASSERT_TRUE(c.written) << c.expected;
        EXPECT_EQ(*c.written, QByteArray(c.expected));
    }
}

// Checks the result twice: by value, and by encoding it again. The second check would expose a
// field that is written but that equal overlooks.
TEST(ExtrasRecords, RoundTripsEveryField)
{
    const Extras e = sampleExtras();
    const auto back = decode<Extras>(*encode(e));
    ASSERT_TRUE(back);
    EXPECT_TRUE(equal(*back, e));
    EXPECT_EQ(*encode(*back), *encode(e));
}

TEST(ExtrasRecords, ReadRules)
{
    struct Case {
        const char *json;
        bool ok;
    };
    // Optional keys may be missing or null, but a present optional record must be complete:
    // thermals needs both fans and fanMax. The pid limit is the signed 32-bit maximum, so
    // 2147483647 reads and 2147483648 does not. Fan speeds must be whole numbers.
    const Case cases[] = {
        {R"({"appTime":[],"processes":[],"renders":[]})", true},
        {R"({"appTime":[],"processes":[],"renders":[],"weather":{"sunny":true}})", true},
        {R"({"appTime":[],"processes":[]})", false}, // renders is required
        {R"({"appTime":[],"processes":[],"renders":[],"fcpTasks":null,"net":null})", true},
        {R"({"appTime":[],"processes":[],"renders":[],"thermals":{"fans":[1],"fanMax":[2],"pump":3}})", true},
        {R"({"appTime":[],"processes":[],"renders":[],"thermals":{"cpu":50,"fanMax":[2]}})", false},
        {R"({"appTime":[],"processes":[],"renders":[],"thermals":{"cpu":50,"fans":[1]}})", false},
        {R"({"appTime":[],"processes":[],"renders":[],"thermals":{"fans":[1.5],"fanMax":[]}})", false},
        {R"({"appTime":[],"processes":[{"pid":2147483647,"name":"","cpu":0,"memMB":0}],"renders":[]})", true},
        {R"({"appTime":[],"processes":[{"pid":2147483648,"name":"","cpu":0,"memMB":0}],"renders":[]})", false},
        {R"({"appTime":[],"processes":[],"renders":[],"net":{"outages":[{"end":5}]}})", false},
        {R"({"appTime":[],"processes":[],"renders":[],"net":{"pingMs":"12","outages":[]}})", false},
        {R"({"appTime":[],"processes":[],"renders":[],"backup":{"auto":1,"running":false,"interval":3600}})", false},
        {R"({"appTime":[],"processes":[],"renders":[],"backup":{"auto":true,"running":false}})", false},
        {R"({"appTime":[],"processes":[],"renders":[{"app":"Motion","title":"x","status":null}]})", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode<Extras>(QByteArray(c.json)).has_value(), c.ok) << c.json;

    // Uses an interval of 60, different from the default 3600, so the check proves that the value
    // came from the JSON.
    const auto auto_ = decode<BackupInfo>(R"({"auto":true,"running":true,"interval":60})");
    ASSERT_TRUE(auto_);
    EXPECT_TRUE(auto_->auto_);
    EXPECT_EQ(auto_->interval, 60);
}

TEST(ExtrasRecords, NasReadRules)
{
    struct Case {
        const char *json;
        bool ok;
    };
    // Whole numbers are judged by value, not spelling: 1e3 reads as 1000 while 1.5 fails. An
    // optional field is no excuse for a bad value, so a memoryTotal of 0.5 fails the record. A
    // disk's status is required, so null is refused there, although a render job's may be null.
    const Case cases[] = {
        {R"({"name":"","volumes":[],"disks":[],"tasks":[],"shares":[],"measuring":false})", true},
        {R"({"volumes":[],"disks":[],"tasks":[],"shares":[],"measuring":false})", false},
        {R"({"name":"","volumes":[],"disks":[],"tasks":[],"shares":[{"name":"a","used":1.5}],"measuring":false})", false},
        {R"({"name":"","volumes":[],"disks":[],"tasks":[],"shares":[{"name":"a","used":1e3}],"measuring":false})", true},
        {R"({"name":"","volumes":[],"disks":[],"tasks":[],"shares":[],"measuring":false,"memoryTotal":0.5})", false},
        {R"({"name":"","volumes":[{"name":"v","isInternal":true,"totalBytes":1}],"disks":[],"tasks":[],"shares":[],"measuring":false})", false},
        {R"({"name":"","volumes":[],"disks":[{"name":"d","status":null}],"tasks":[],"shares":[],"measuring":false})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode<NASInfo>(QByteArray(c.json)).has_value(), c.ok) << c.json;
}

// JSON cannot express infinity or NaN. One such figure anywhere, in a nested record or in a list
// element, makes encode return nothing for the whole extras record.
TEST(ExtrasRecords, NonFiniteFigureSilencesTheWholeRecord)
{
    Extras e = sampleExtras();
    e.nas->rx = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(encode(e));
    e = sampleExtras();
    e.processes[1].cpu = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(encode(e));
}

// Each change touches one nested value in a fresh sample, so a comparison that skipped that level
// would wrongly report equality.
TEST(ExtrasRecords, EqualityReachesEveryNestedField)
{
    const Extras base = sampleExtras();
    EXPECT_TRUE(equal(base, sampleExtras()));

    Extras other = sampleExtras();
    other.nas->disks[0].temp = 36;
    EXPECT_FALSE(equal(base, other));
    other = sampleExtras();
    // The last outage had no end, so this turns an absent value into a present one instead of
    // changing a number.
    other.net->outages.last().end = Date{200};
    EXPECT_FALSE(equal(base, other));
    other = sampleExtras();
    // Removes the list itself, which must differ from a list that is present.
    other.fcpTasks.reset();
    EXPECT_FALSE(equal(base, other));

    Extras nan = sampleExtras();
    nan.net->pingMs = std::numeric_limits<double>::quiet_NaN();
    // Copying a QList shares its storage until one side is modified, so the lists of both records
    // are the same data. The NaN sits outside them, in pingMs, and must still make the records
    // unequal, even when a record is compared with itself.
    const Extras copy = nan; // shares its lists' data
    EXPECT_FALSE(equal(nan, copy));
    EXPECT_FALSE(equal(nan, nan));
}

// The identity is the app name followed directly by the title, with no separator. Progress is not
// part of it, so a job at 0.5 and later at 0.9 keeps the same identity.
TEST(ExtrasRecords, RenderJobIdentityJoinsAppAndTitle)
{
    const RenderJob compressor{QStringLiteral("Compressor"), QStringLiteral("Movie"), 0.5, std::nullopt};
    const RenderJob motion{QStringLiteral("Motion"), QStringLiteral("Export 1"), std::nullopt, std::nullopt};
    EXPECT_EQ(renderJobIdentity(compressor), QStringLiteral("CompressorMovie"));
    EXPECT_EQ(renderJobIdentity(motion), QStringLiteral("MotionExport 1"));
    RenderJob later = compressor;
    later.progress = 0.9;
    EXPECT_EQ(renderJobIdentity(later), renderJobIdentity(compressor));
}
