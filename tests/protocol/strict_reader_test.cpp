#include "protocol/model/envelope.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <string_view>

// The reader takes JSON and nothing else. Each document rides as an extra field of a valid
// ping, so a line is answered exactly when the document is read as JSON.

using namespace kest;
using namespace std::string_view_literals;

namespace {

QByteArray pingCarrying(QByteArrayView document)
{
    return QByteArray(R"({"v":1,"msg":{"ping":{}},"x":)").append(document).append('}');
}

QByteArrayView bytes(std::string_view text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

bool answered(const QByteArray &line)
{
    return Envelope::decode(line).message.has_value();
}

QString shown(std::string_view document)
{
    QString text;
    for (const char c : document) {
        const uchar u = uchar(c);
        text += u >= 0x20 && u < 0x7f ? QString(QChar(u)) : QStringLiteral("\\x%1").arg(u, 2, 16, QChar(u'0'));
    }
    return text;
}

} // namespace

TEST(StrictReader, DropsLinesThatAreNotJson)
{
    const std::string_view notJson[] = {
        // A number with a leading or trailing dot, or missing digits.
        "[.2e-3]"sv, "[-2.]"sv, "[2.e3]"sv, "[0.e1]"sv, "[-.5]"sv, "[1.]"sv, "[1e]"sv, "[1e+]"sv, "[-]"sv,
        "[+1]"sv, "[01]"sv,
        // Escapes JSON does not have.
        R"(["\x41"])"sv, R"(["\0"])"sv, R"(["\U0041"])"sv, "[\"\\\t\"]"sv, R"(["\a"])"sv, R"(["\q"])"sv,
        R"(["\'"])"sv, R"(["\u00G1"])"sv, R"(["\u12"])"sv, "[\"\\"sv,
        "[\"\\\xc3\xa9\"]"sv, // a backslash before "é"
        // A raw control character inside a string, a tab too.
        "[\"a\0b\"]"sv, "[\"a\tb\"]"sv, "[\"\x01\"]"sv, "[\"a\rb\"]"sv, "[\"\x1f\"]"sv, "{\"a\tb\":1}"sv,
        // A surrogate escape that is not half of a pair.
        R"(["\ud800"])"sv, R"(["\uD800\u"])"sv, R"(["\uD800\u12"])"sv, R"(["\uDC00"])"sv,
        R"(["\uD800\uD800"])"sv, R"(["\uDBFF\u0041"])"sv, R"(["\ud800abc"])"sv, R"(["\uDE00\uD83D"])"sv,
        R"(["\uD800\"])"sv, R"(["\uD800\u1"])"sv, R"(["\uD800\u1x"])"sv, R"(["\uD800\uD800\x"])"sv,
        // Malformed UTF-8, right after a backslash or an escape, and elsewhere.
        "[\"\\\xe5\"]"sv, "[\"\\\xff\"]"sv, "[\"\\n\xff\"]"sv, "[\"\\u0041\xc3\"]"sv, "[\"\\\\\x80\"]"sv,
        "[\"\\t\xed\xa0\x80\"]"sv, "[\"\xc0\xaf\"]"sv, "[\"\xed\xa0\x80\"]"sv, "[\"\xf4\x90\x80\x80\"]"sv,
        "[\"\xe2\x82\"]"sv, "[\"\xf8\x88\x80\x80\x80\"]"sv,
        // A long string whose fault lies past the first eight-byte runs.
        "[\"0123456789abcdefghij\tklmnop\"]"sv, "[\"0123456789abcdefghij\\xklmnop\"]"sv,
    };
    for (std::string_view document : notJson)
        EXPECT_FALSE(answered(pingCarrying(bytes(document)))) << qPrintable(shown(document));
}

TEST(StrictReader, AnswersEveryValidDocument)
{
    const std::string_view json[] = {
        "{}"sv, "[]"sv, R"("")"sv, "[[],{},\"\"]"sv, "[true,false,null]"sv, R"({"a":1,"a":2})"sv,
        "[0,-0,1,-1,0.5,-0.5e-3,1e3,1E+3,1e-3,2.5E10,-0E0,123456789012345678901234567890]"sv,
        // Every escape, surrogate pairs in either case.
        R"(["\"\\\/\b\f\n\r\t\u0000\u001f\u0041\u00e9\uFFFF\uD83D\uDE00\ud83d\ude00\uDBFF\uDFFF"])"sv,
        // Raw UTF-8 up to four bytes, the highest code point, a noncharacter and DEL.
        "[\"😀 한글 é \x7f \xef\xbf\xbf \xf4\x8f\xbf\xbf\"]"sv,
        "[\"a long run of plain text before a raw \xed\x95\x9c and an escape \\u00e9 at the end\"]"sv,
        // Whitespace of every kind between the tokens.
        " \t\r\n[ 1 ,\t{ \"a\" :\r\nnull } ] \t"sv,
    };
    for (std::string_view document : json)
        EXPECT_TRUE(answered(pingCarrying(bytes(document)))) << qPrintable(shown(document));

    // A byte order mark may open the line, and a carriage return may end it.
    EXPECT_TRUE(answered("\xEF\xBB\xBF" R"({"v":1,"msg":{"ping":{}}})" "\r"));
    EXPECT_FALSE(answered(R"({"v":1,"msg":{"ping":{}}} x)"));
    EXPECT_FALSE(answered(R"({"v":1,"msg":{"ping":{}}})" "\xEF\xBB\xBF"));
}

// As deep as Qt's parser goes, and no deeper.
TEST(StrictReader, NestingAsDeepAsQtReads)
{
    const std::pair<QByteArray, QByteArray> levels[] = {{"[", "]"}, {R"({"a":)", "}"}};
    for (const auto &level : levels) {
        const QByteArray &open = level.first;
        const QByteArray &close = level.second;
        auto line = [&](int depth) { return pingCarrying(open.repeated(depth) + '0' + close.repeated(depth)); };
        int deepest = 1;
        while (!QJsonDocument::fromJson(line(deepest + 1)).isNull())
            ++deepest;
        ASSERT_GT(deepest, 500) << open.constData();
        EXPECT_TRUE(answered(line(deepest))) << open.constData() << deepest;
        EXPECT_FALSE(answered(line(deepest + 1))) << open.constData() << deepest + 1;
    }
}
