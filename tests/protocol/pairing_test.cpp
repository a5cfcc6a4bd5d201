/*
 * Checks the path from a typed pairing code to the parameters of a TLS connection. normalize
 * reduces the typing to characters of a fixed alphabet, displayCode formats it for a field,
 * deriveKey stretches it into a 32-byte key, and tlsParameters wraps that key with fixed settings.
 * Python and the openssl tool compute the same steps independently, so the expected values don't
 * come from the code under test. wipe is tested last, on keys of its own.
 */
#include "protocol/pairing.h"

#include "build_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace kest {
namespace {

// I, L and O are left out of the 26 letters and 0 and 1 out of the digits, which gives 23 + 8 =
// 31.
TEST(Pairing, AlphabetHasTheThirtyOneUnambiguousCharacters)
{
    EXPECT_EQ(Pairing::alphabet(), QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ23456789"));
}

struct NormalizeCase {
    const char16_t *typed;
    const char16_t *code;
};

TEST(Pairing, NormalizeKeepsOnlyAlphabetCharactersAfterUpperCasing)
{
    // Upper-casing comes before filtering, and one character may become several: sharp s turns
    // into SS, and both letters stay. Characters outside the alphabet are dropped, not replaced by
    // look-alikes, so normalize can return fewer characters than were typed, or none.
    const NormalizeCase cases[] = {
        {u"abcdefgh", u"ABCDEFGH"},
        {u"  ab cd  efgh ", u"ABCDEFGH"},
        {u"ABCD-EFGH", u"ABCDEFGH"},
        {u"ABCDEFGH IJ", u"ABCDEFGHJ"},   // nine characters: refused by every caller
        {u"iIlLoO0011", u""},
        {u"stra\u00dfe", u"STRASSE"},      // sharp s upper-cases to two characters
        {u"\ufb00", u"FF"},                // ligature ff
        {u"\u01f0", u"J"},                 // j with caron: the combining caron is dropped
        {u"\uff21\uff22\uff23", u""},      // full-width A B C
        {u"\u0410\u0412\u0421\u0415", u""}, // Cyrillic look-alikes of A B C E
        {u"\u0131", u""},                  // dotless i upper-cases to I, which is dropped
        {u"\U0001d400x", u"X"},            // mathematical bold A is no Latin letter
        {u"", u""},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        EXPECT_EQ(Pairing::normalize(typed), QString::fromUtf16(c.code)) << typed.toStdString();
    }
}

// Python's str.upper applies the full Unicode case mapping too, so it serves as
// an independent reference for the upper-casing step.
TEST(Pairing, NormalizeAgreesWithPythonUpperCasing)
{
    // The samples favour characters whose upper case is longer than one character or falls outside
    // the alphabet, where a one-to-one mapping would give another result.
    const QStringList samples = {
        QString::fromUtf16(u"stra\u00dfe 9"), QString::fromUtf16(u"\ufb00\ufb01\ufb02\ufb03"), QString::fromUtf16(u"\u01f0\u1e96\u1e97"),
        QString::fromUtf16(u"\u0149n\u1f50y"), QString::fromUtf16(u"\u0131i\u0130"),  QString::fromUtf16(u"\uff41\u0430b\u03b1"),
        QString::fromUtf16(u"mx 4p-9t\u00e9"), QString::fromUtf16(u"\u00b5\u017f\u1e9e"),
    };
    QJsonArray input;
    for (const QString &s : samples)
        input.append(s);

    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys\n"
                                 "a='ABCDEFGHJKMNPQRSTUVWXYZ23456789'\n"
                                 "t=json.load(sys.stdin)\n"
                                 "print(json.dumps([''.join(c for c in s.upper() if c in a) "
                                 "for s in t]))")});
    ASSERT_TRUE(python.waitForStarted());
    python.write(QJsonDocument(input).toJson());
    // json.load reads to end of input, so the script answers only after this.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished());
    const QJsonArray expected = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // If Python fails or prints something else, the parsed array is empty and the test ends here,
    // before the loop indexes it.
    ASSERT_EQ(expected.size(), samples.size());
    for (qsizetype i = 0; i < samples.size(); ++i)
        EXPECT_EQ(Pairing::normalize(samples[i]), expected[i].toString()) << i;
}

TEST(Pairing, DisplayCodeHyphenatesAfterTheFourthOfAtMostEight)
{
    // The hyphen appears only once a fifth character exists: "ABCD-" shows as "ABCD" and "abcde"
    // as "ABCD-E". Twelve characters are cut to the first eight.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"abc", "ABC"},
        {"ABCD", "ABCD"},
        {"abcde", "ABCD-E"},
        {"abcd efgh", "ABCD-EFGH"},
        {"ABCDEFGHJKMN", "ABCD-EFGH"},
        {"ab-cd-ef", "ABCD-EF"},
        {"ABCD-", "ABCD"},
    };
    for (const auto &[typed, shown] : cases) {
        const QString display = Pairing::displayCode(QString::fromUtf8(typed));
        EXPECT_EQ(display, QString::fromUtf8(shown)) << typed;
        // A field already showing the display form is not rewritten, and it
        // still yields the code itself.
        EXPECT_EQ(Pairing::displayCode(display), display) << typed;
        // The display form holds at most eight characters, so a longer code is compared by its
        // first eight.
        EXPECT_EQ(Pairing::normalize(display), Pairing::normalize(QString::fromUtf8(typed)).left(8));
    }
}

// Computes the reference key with PBKDF2 over SHA-256, 200000 iterations and 32 bytes of output.
// Password and salt are passed as hex, so their bytes need no quoting or text encoding. A failure
// or timeout returns an empty array, which callers catch by checking for 32 bytes.
QByteArray opensslPbkdf2(const QByteArray &password, const QByteArray &salt)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"),
                   QStringLiteral("-kdfopt"), QStringLiteral("digest:SHA256"),
                   QStringLiteral("-kdfopt"), QStringLiteral("hexpass:") + password.toHex(),
                   QStringLiteral("-kdfopt"), QStringLiteral("hexsalt:") + salt.toHex(),
                   QStringLiteral("-kdfopt"), QStringLiteral("iter:200000"),
                   QStringLiteral("PBKDF2")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return {};
    // The tool prints the bytes as hex pairs joined by colons.
    return QByteArray::fromHex(openssl.readAllStandardOutput().trimmed().replace(':', ""));
}

TEST(Pairing, DeriveKeyMatchesOpensslKdfForEverySpellingOfOneCode)
{
    // The reference gets the normalized code, so each spelling below matches only if deriveKey
    // normalizes before hashing.
    const QByteArray expected = opensslPbkdf2("ABCDEFGH", build::pairingSalt);
    ASSERT_EQ(expected.size(), 32);
    for (const char *spelling : {"ABCDEFGH", "abcd efgh", "ABCD-EFGH", " aBcD-eFgH "}) {
        const auto key = Pairing::deriveKey(QString::fromLatin1(spelling));
        ASSERT_TRUE(key.has_value()) << spelling;
        EXPECT_EQ(key->toHex(), expected.toHex()) << spelling;
    }
}

TEST(Pairing, DeriveKeyUsesTheGivenSalt)
{
    const QByteArray salt = "another-salt-19byte";
    const QByteArray expected = opensslPbkdf2("MX4P9TWZ", salt);
    ASSERT_EQ(expected.size(), 32);
    const auto key = Pairing::deriveKey(u"mx4p-9twz", salt);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->toHex(), expected.toHex());
    // Without a salt argument the default is used, so a different key shows that the argument
    // above took effect.
    EXPECT_NE(key, Pairing::deriveKey(u"mx4p-9twz"));
}

TEST(Pairing, TlsParametersCarryTheKeyAndTheFixedSettings)
{
    const QByteArray key(32, '\x5a');
    const TlsParameters parameters = Pairing::tlsParameters(key);
    EXPECT_EQ(parameters.key, key);
    EXPECT_EQ(parameters.identity, QByteArray("plorvane"));
    // The length matters as well as the text: a terminating zero counted into the identity would
    // make it nine bytes.
    EXPECT_EQ(parameters.identity.size(), 8);
    EXPECT_EQ(parameters.cipher, QStringLiteral("PSK-AES128-GCM-SHA256"));
    EXPECT_TRUE(parameters.noDelay);
}

TEST(Pairing, WipeEmptiesTheKey)
{
    QByteArray key(32, '\x7f');
    Pairing::wipe(key);
    EXPECT_TRUE(key.isEmpty());

    QByteArray held(32, '\x7f');
    // QByteArray shares its buffer between copies until one is modified, so wiping in place
    // without detaching would also clear held.
    QByteArray copy = held;
    Pairing::wipe(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(held, QByteArray(32, '\x7f')); // another holder keeps its bytes
}

} // namespace
} // namespace kest
