/*
 * Checks the JSON codec on small records and a variant message type declared below through the
 * KEST_ macros. Values go out through encode, which yields nothing when a value cannot be written,
 * and come back through decode, which yields nothing when the text breaks a rule. Written text is
 * compared byte for byte, and values read back are compared with equal, whose own rules are pinned
 * near the end. The tests share no state, so their order does not matter.
 */
#include "protocol/json/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kest;
using namespace kest::json;

namespace {

struct Inner {
    double load = 0;
    std::optional<QString> label;
    KEST_FIELDS(Inner, load, label)
};

// The order inside KEST_FIELDS is the order of the written keys, so changing it breaks the exact
// text expected in the first test. Only maybeList may be missing from the input; the hand-written
// JSON below has to supply the other eight keys.
struct Sample {
    qint64 big = 0;
    qint32 small = 0;
    quint32 index = 0;
    bool flag = false;
    QString text;
    QByteArray blob;
    Date when;
    QList<Inner> items;
    std::optional<QList<qint64>> maybeList;
    KEST_FIELDS(Sample, big, small, index, flag, text, blob, when, items, maybeList)
};

struct Ping {
    KEST_CASE_EMPTY(Ping, "ping")
};
struct Pong {
    KEST_CASE_EMPTY(Pong, "pong")
};
struct Result {
    bool ok = false;
    std::optional<QString> reason;
    KEST_CASE(Result, "result", ok, reason)
};
// An unlabeled case puts its value under the key _0 instead of the field's name, as EnumWriting
// shows.
struct Import {
    std::optional<QString> value;
    KEST_CASE_UNLABELED(Import, "importBookmarks", value)
};
using TestMessage = std::variant<Ping, Pong, Result, Import>;

template<class T>
bool reads(const char *json)
{
    return decode<T>(QByteArray(json)).has_value();
}

} // namespace

TEST(JsonForm, WritesCompactInDeclarationOrder)
{
    Sample s;
    s.big = -5;
    s.small = 7;
    s.index = 4294967295u;
    s.flag = true;
    s.text = QStringLiteral("a\"b\\\n한");
    // The length is given because the first byte is zero, where a plain C string would end. The
    // two bytes 00 ff become AP8= in Base64.
    s.blob = QByteArray("\x00\xff", 2);
    s.when = Date{0.125};
    s.items = {Inner{1.5, std::nullopt}, Inner{2, QStringLiteral("x")}};
    const auto out = encode(s);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, QByteArray(R"({"big":-5,"small":7,"index":4294967295,"flag":true,"text":"a\"b\\\n한",)"
                               R"("blob":"AP8=","when":0.125,"items":[{"load":1.5},{"load":2,"label":"x"}]})"));
    EXPECT_FALSE(out->contains('\n'));
    const auto back = decode<Sample>(*out);
    ASSERT_TRUE(back);
    EXPECT_TRUE(equal(*back, s));
}

TEST(JsonForm, AbsentOptionalArrayDiffersFromEmpty)
{
    Sample a, b;
    b.maybeList = QList<qint64>{};
    EXPECT_FALSE(encode(a)->contains("maybeList"));
    EXPECT_TRUE(encode(b)->contains(R"("maybeList":[])"));
    EXPECT_FALSE(equal(a, b));
    EXPECT_TRUE(equal(*decode<Sample>(*encode(b)), b));
}

TEST(JsonForm, NonFiniteDoubleFailsTheWholeValue)
{
    // JSON has no number for these values. The bad one sits in the second list item, after a good
    // one, so the failure has to travel from a nested record out to the whole Sample.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        Sample s;
        s.items = {Inner{1, {}}, Inner{bad, {}}};
        EXPECT_FALSE(encode(s));
    }
}

TEST(JsonForm, ShortestRoundTripDoubles)
{
    // 0.30000001192092896 is the float 0.3 widened to a double, and -2.5e-308 lies close to the
    // smallest normal double. The comparison is exact, so losing one digit that matters fails the
    // test.
    for (double d : {0.1, 1.0 / 3.0, 1e300, -2.5e-308, 0.30000001192092896, 123456789.125}) {
        Inner in{d, {}};
        const auto back = decode<Inner>(*encode(in));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->load, d);
    }
}

TEST(JsonForm, ReadRules)
{
    struct Case {
        const char *json;
        bool ok;
    };
    const Case cases[] = {
        {R"({"load":2})", true},               // an integer reads as a double
        {R"({"load":1e400})", false},          // outside the double range
        {R"({"load":"1"})", false},            // wrong type
        {R"({"load":null})", false},           // required and null
        {R"({})", false},                      // required and missing
        {R"({"load":1,"label":null})", true},  // optional null means absent
        {R"({"load":1,"other":[1,2]})", true}, // unknown keys ignored
        {R"([1])", false},                     // a record must be an object
    };
    for (const auto &c : cases)
        EXPECT_EQ(reads<Inner>(c.json), c.ok) << c.json;
}

TEST(JsonForm, IntegerKinds)
{
    struct Case {
        const char *json;
        bool ok;
    };
    const char *base = R"("small":0,"index":0,"flag":false,"text":"","blob":"","when":0,"items":[])";
    // 9223372036854775807 is the largest qint64, and the value one higher must fail instead of
    // wrapping. A fraction or exponent is accepted when the number is whole: 2.0 reads as 2 and
    // 1e3 as 1000, but 1.5 fails.
    const Case cases[] = {
        {R"("big":9223372036854775807)", true},
        {R"("big":-9223372036854775808)", true},
        {R"("big":9223372036854775808)", false},
        {R"("big":2.0)", true},
        {R"("big":1e3)", true},
        {R"("big":1.5)", false},
        {R"("big":true)", false},
    };
    for (const auto &c : cases) {
        const QByteArray json = "{" + QByteArray(c.json) + "," + base + "}";
        EXPECT_EQ(reads<Sample>(json.constData()), c.ok) << c.json;
    }
    auto withSmall = [&](const char *small, const char *index) {
        return QByteArray(R"({"big":0,"small":)") + small + R"(,"index":)" + index
               + R"(,"flag":false,"text":"","blob":"","when":0,"items":[]})";
    };
    EXPECT_TRUE(decode<Sample>(withSmall("2147483647", "4294967295")));
    EXPECT_FALSE(decode<Sample>(withSmall("2147483648", "0")));
    EXPECT_FALSE(decode<Sample>(withSmall("0", "-1")));
    EXPECT_FALSE(decode<Sample>(withSmall("0", "4294967296")));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; a reader going through double
    // would give 9007199254740992. The same text carries the lowest qint32.
    const auto big = decode<Sample>(withSmall("-2147483648", "0").replace(R"("big":0)", R"("big":9007199254740993)"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->big, 9007199254740993LL); // beyond 2^53 stays exact
}

TEST(JsonForm, StrictBooleansAndBase64)
{
    const char *tail = R"(,"when":0,"items":[]})";
    auto sample = [&](const char *flag, const char *blob) {
        return QByteArray(R"({"big":0,"small":0,"index":0,"flag":)") + flag + R"(,"text":"","blob":")" + blob
               + "\"" + tail;
    };
    EXPECT_TRUE(decode<Sample>(sample("true", "")));
    EXPECT_FALSE(decode<Sample>(sample("1", "")));
    EXPECT_FALSE(decode<Sample>(sample("\"true\"", "")));
    // Only the one text each byte string has: the bits the padding leaves unused are zero
    // ("QR==" would be "A" written as "QQ==").
    // A character beyond Latin-1 whose low byte is a Base64 digit is no digit either.
    const char *badBase64[] = {"AP8",  "AP8=\\n", "A P8=", "AP-_",  "AP==AP8=",    "=AP8",       "QR==",
                               "QUF=", "AP9=",     "====",  "A===", "AP8==",       "\\u00c1P8=", "\\u0141P8="};
    // In QUF= the last digit F is 000101; two bytes use only its first four bits, and the leftover
    // 01 must be refused, whereas QUE= leaves 00. Other entries miss or misplace padding, or use
    // the - and _ of the URL alphabet.
    for (const char *b : badBase64)
        EXPECT_FALSE(decode<Sample>(sample("false", b))) << b;
    const struct {
        const char *text;
        QByteArray bytes;
    } goodBase64[] = {
        {"", QByteArray()},
        {"aGk=", "hi"},
        {"QQ==", "A"},
        {"AP8=", QByteArray("\x00\xff", 2)},
        {"+/+/", QByteArray("\xfb\xff\xbf", 3)},
        {"AAECAwQF", QByteArray("\x00\x01\x02\x03\x04\x05", 6)},
    };
    for (const auto &g : goodBase64) {
        const auto ok = decode<Sample>(sample("false", g.text));
        ASSERT_TRUE(ok) << g.text;
        EXPECT_EQ(ok->blob, g.bytes) << g.text;
        EXPECT_EQ(ok->blob.toBase64(), QByteArray(g.text)) << "written back as read";
    }
}

TEST(JsonForm, EnumReading)
{
    struct Case {
        const char *json;
        int index; // -1: fails
    };
    // Exactly one known key must be present: ping beside the unknown zzz reads as case 0, ping
    // beside pong fails. Names are case-sensitive, and the payload must be an object even for a
    // case without fields.
    const Case cases[] = {
        {R"({"ping":{}})", 0},
        {R"({"ping":{"x":1},"zzz":2})", 0},
        {R"({"ping":true})", -1},
        {R"({"ping":[]})", -1},
        {R"({"ping":null})", -1},
        {R"({"ping":{},"pong":{}})", -1},
        {R"({})", -1},
        {R"({"Ping":{}})", -1},
        {R"({"result":{"ok":true}})", 2},
        {R"({"result":{"reason":"x"}})", -1},
        {R"({"importBookmarks":{}})", 3},
        {R"({"importBookmarks":{"_0":null}})", 3},
        {R"({"importBookmarks":null})", -1},
    };
    for (const auto &c : cases) {
        ReadError err;
        const auto m = decode<TestMessage>(QByteArray(c.json), &err);
        EXPECT_EQ(m ? int(m->index()) : -1, c.index) << c.json;
    }
    ReadError err;
    EXPECT_FALSE(decode<TestMessage>(QByteArray(R"({"ping":{},"pong":{}})"), &err));
    EXPECT_EQ(err.description, QString::fromLatin1(invalidKeyCount));
    EXPECT_FALSE(decode<TestMessage>(QByteArray(R"({"nothing":{}})"), &err));
    EXPECT_EQ(err.description, QString::fromLatin1(invalidKeyCount));
}

TEST(JsonForm, EnumWriting)
{
    EXPECT_EQ(*encode(TestMessage{Ping{}}), QByteArray(R"({"ping":{}})"));
    EXPECT_EQ(*encode(TestMessage{Import{}}), QByteArray(R"({"importBookmarks":{}})"));
    EXPECT_EQ(*encode(TestMessage{Import{QStringLiteral("chrome")}}),
              QByteArray(R"({"importBookmarks":{"_0":"chrome"}})"));
    EXPECT_EQ(*encode(TestMessage{Result{false, QStringLiteral("앱을 찾을 수 없음")}}),
              QByteArray(R"({"result":{"ok":false,"reason":"앱을 찾을 수 없음"}})"));
}

TEST(JsonForm, Equality)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Inner withNan{nan, {}};
    EXPECT_FALSE(equal(withNan, withNan));
    QList<Inner> list{withNan};
    // Qt's own list comparison takes two lists with the same storage as equal without looking at
    // the elements; equal has to look, or the NaN inside would go unnoticed.
    const QList<Inner> copy = list; // shares data with list
    EXPECT_FALSE(equal(list, copy));
    EXPECT_TRUE(equal(Inner{0.0, {}}, Inner{-0.0, {}}));
    // The first text is é as one code point, the second is e followed by a combining acute accent.
    // equal takes both spellings as the same text, though their code units differ.
    EXPECT_TRUE(equal(Inner{1, QString::fromUtf8("\xc3\xa9")}, Inner{1, QString::fromUtf8("e\xcc\x81")}));
    EXPECT_FALSE(equal(Inner{1, QStringLiteral("a")}, Inner{1, {}}));
    EXPECT_FALSE(equal(TestMessage{Ping{}}, TestMessage{Pong{}}));
    EXPECT_TRUE(equal(TestMessage{Result{true, {}}}, TestMessage{Result{true, {}}}));
}

TEST(JsonForm, Dates)
{
    // Date counts seconds from Unix second 978307200, the start of 2001 in UTC, so earlier moments
    // such as Unix second 0 are negative.
    EXPECT_EQ(Date::fromUnix(978307200).seconds, 0);
    EXPECT_LT(Date::fromUnix(0).seconds, 0);
    EXPECT_EQ(Date::distantPast().toUnix(), -62135769600.0);
    Sample s;
    s.when = Date{-1.5};
    EXPECT_TRUE(encode(s)->contains(R"("when":-1.5)"));
}
