/*
 * Pins down how text and JSON from the user or the NAS become values, and how values are escaped
 * on their way into a request. The tests call the free functions in dsm on literal input, so they
 * need no server and share no state. Input that does not fit gives an empty result, no value or
 * zero, and not a partial reading.
 */
#include "nas/dsm_values.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>

using namespace kest;

namespace {

TEST(DsmValues, AddressSettingSplitsAtCommasAndTrimsOnlySpacesAndTabs)
{
    // The first text splits into three pieces, of which the blank middle one is dropped.
    EXPECT_EQ(dsm::hostCandidates(QStringLiteral(" nas.local:5000 ,, \t192.168.0.9 ")),
              QStringList({QStringLiteral("nas.local:5000"), QStringLiteral("192.168.0.9")}));
    EXPECT_TRUE(dsm::hostCandidates(QStringLiteral(" , ,\t,")).isEmpty());
    // Duplicates stay, in the order typed.
    EXPECT_EQ(dsm::hostCandidates(QStringLiteral("a,a")), QStringList({QStringLiteral("a"), QStringLiteral("a")}));
    // A newline is neither a space nor a tab, so it stays part of the address.
    EXPECT_EQ(dsm::hostCandidates(QStringLiteral("\nnas\n")), QStringList({QStringLiteral("\nnas\n")}));
    EXPECT_EQ(dsm::withScheme(QStringLiteral("https://nas:5001/")), QStringLiteral("https://nas:5001/"));
    EXPECT_EQ(dsm::withScheme(QStringLiteral("nas:5000")), QStringLiteral("http://nas:5000"));
}

TEST(DsmValues, NumbersAreReadStrictlyAndNeverComeOutNonFinite)
{
    struct Case {
        QJsonValue value;
        std::optional<double> expected;
    };
    // Booleans count as 1 and 0. Text must be a number from its first to its last character, so a
    // space or a percent sign on either side rejects it. 1e400 is well formed but exceeds the
    // range of a double, and is refused like a written infinity.
    const Case cases[] = {
        {QJsonValue(12.5), 12.5},
        {QJsonValue(true), 1.0},
        {QJsonValue(false), 0.0},
        {QJsonValue(QStringLiteral("12.5")), 12.5},
        {QJsonValue(QStringLiteral("8001563222016")), 8001563222016.0},
        {QJsonValue(QStringLiteral(" 12.5")), std::nullopt},
        {QJsonValue(QStringLiteral("12.5 ")), std::nullopt},
        {QJsonValue(QStringLiteral("12.5%")), std::nullopt},
        {QJsonValue(QStringLiteral("")), std::nullopt},
        {QJsonValue(QStringLiteral("nan")), std::nullopt},
        {QJsonValue(QStringLiteral("inf")), std::nullopt},
        {QJsonValue(QStringLiteral("1e400")), std::nullopt},
        {QJsonValue(QJsonObject()), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toVariant().toString().toStdString());
        EXPECT_EQ(dsm::number(c.value), c.expected);
    }
    // Fractions are cut towards zero, not rounded down: -2.9 gives -2.
    EXPECT_EQ(dsm::int64(2.9), 2);
    EXPECT_EQ(dsm::int64(-2.9), -2);
    // 2^63 is one more than the largest qint64 and has no value, while -2^63 is exactly the
    // smallest and is kept.
    EXPECT_EQ(dsm::int64(0x1p63), std::nullopt);
    EXPECT_EQ(dsm::int64(-0x1p63), std::numeric_limits<qint64>::min());
    EXPECT_EQ(dsm::int64(std::nan("")), std::nullopt);
}

TEST(DsmValues, ListsWithAnyElementThatIsNotAnObjectCountAsMissing)
{
    const QJsonObject answer{{QStringLiteral("good"), QJsonArray{QJsonObject{}, QJsonObject{}}},
                             {QStringLiteral("bad"), QJsonArray{QJsonObject{}, 3}}};
    // The single number 3 empties the whole second list; its valid object is not returned alone.
    EXPECT_EQ(dsm::objects(answer, QStringLiteral("good")).size(), 2);
    EXPECT_TRUE(dsm::objects(answer, QStringLiteral("bad")).isEmpty());
    EXPECT_EQ(dsm::errorCode(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), 400}}}}), 400);
    // A code sent as text is not converted, and gives the same 0 as an answer without an error.
    EXPECT_EQ(dsm::errorCode(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), "400"}}}}), 0);
    EXPECT_EQ(dsm::errorCode(QJsonObject{}), 0);
}

TEST(DsmValues, FormBodyDecodesBackToWhatWasTyped)
{
    // Holds the characters that have a meaning of their own in a form (+, &, %, = and the space)
    // as well as letters outside ASCII.
    const QString password = QStringLiteral("a+b& c%=비번");
    const QByteArray body = dsm::formBody({{QStringLiteral("account"), QStringLiteral("admin")},
                                           {QStringLiteral("passwd"), password}});
    EXPECT_FALSE(body.contains('+'));
    EXPECT_TRUE(body.contains("%2B"));
    // Form decoding reads "+" as a space, so only an escaped plus survives.
    QUrlQuery decoded(QString::fromUtf8(body).replace(QLatin1Char('+'), QLatin1Char(' ')));
    EXPECT_EQ(decoded.queryItemValue(QStringLiteral("passwd"), QUrl::FullyDecoded), password);
}

TEST(DsmValues, StrictEncodingKeepsOnlyLettersMarksAndDigits)
{
    EXPECT_EQ(dsm::encodeStrictly(QStringLiteral("/사진 백-업")),
              QStringLiteral("%2F사진%20백%2D업"));
    // Underscore, full stop and tilde are escaped too, although ordinary URL encoding leaves them
    // alone.
    EXPECT_EQ(dsm::encodeStrictly(QStringLiteral("a_b.c~d\"")), QStringLiteral("a%5Fb%2Ec%7Ed%22"));
    // In an address, the remaining letters travel as UTF-8 escapes.
    const QUrl url(QStringLiteral("http://h/x?path=%5B%22") + dsm::encodeStrictly(QStringLiteral("/사진 백-업"))
                   + QStringLiteral("%22%5D"));
    EXPECT_TRUE(url.toEncoded().contains("%2F%EC%82%AC%EC%A7%84%20%EB%B0%B1"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded),
              QStringLiteral("[\"/사진 백-업\"]"));
}

} // namespace
