/*
 * Parses JSON text and converts single JSON values to C++ types. parse runs the strict syntax
 * check and then Qt's parser; the codecs then call the read functions with a shared ReadContext,
 * which holds the key path and the first error. Each reader tests the JSON type, then any range or
 * form, and sets its output only on success, so a failed call leaves the caller's variable alone.
 */
#include "protocol/json/reader.h"

#include "protocol/json/syntax_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <array>
#include <cmath>

namespace kest::json {

bool ReadContext::fail(const QString &description)
{
    // The first failure is recorded nearest the bad value, so later ones must not replace it. The
    // path is joined at once because each PathScope removes its key as the calls return.
    if (m_error.description.isEmpty()) {
        m_error.description = description;
        m_error.path = m_path.join(QLatin1Char('.'));
    }
    return false;
}

bool readInt64(const QJsonValue &v, qint64 &out, ReadContext &ctx)
{
    if (!v.isDouble())
        return ctx.fail(QStringLiteral("expected an integer"));
    // Qt keeps every number that fits 64 bits as an integer; toInteger gives its default
    // for fractions and out-of-range values, so two defaults tell a failure apart.
    const qint64 a = v.toInteger(0);
    const qint64 b = v.toInteger(1);
    // 2.5 gives 0 and 1 and is refused; a real 0 gives 0 twice and a real 1 gives 1 twice.
    if (a != b)
        return ctx.fail(QStringLiteral("not a whole number in range"));
    out = a;
    return true;
}

bool readInt32(const QJsonValue &v, qint32 &out, ReadContext &ctx)
{
    qint64 wide = 0;
    if (!readInt64(v, wide, ctx))
        return false;
    // Tested while still 64 bits wide: 2147483648 is refused here, where a direct cast would turn
    // it into -2147483648.
    if (wide < std::numeric_limits<qint32>::min() || wide > std::numeric_limits<qint32>::max())
        return ctx.fail(QStringLiteral("outside the 32-bit range"));
    out = qint32(wide);
    return true;
}

bool readUInt32(const QJsonValue &v, quint32 &out, ReadContext &ctx)
{
    qint64 wide = 0;
    if (!readInt64(v, wide, ctx))
        return false;
    if (wide < 0 || wide > qint64(std::numeric_limits<quint32>::max()))
        return ctx.fail(QStringLiteral("outside the unsigned 32-bit range"));
    out = quint32(wide);
    return true;
}

bool readDouble(const QJsonValue &v, double &out, ReadContext &ctx)
{
    if (!v.isDouble())
        return ctx.fail(QStringLiteral("expected a number"));
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return ctx.fail(QStringLiteral("number outside the double range"));
    out = d;
    return true;
}

bool readBool(const QJsonValue &v, bool &out, ReadContext &ctx)
{
    if (!v.isBool())
        return ctx.fail(QStringLiteral("expected true or false"));
    out = v.toBool();
    return true;
}

bool readText(const QJsonValue &v, QString &out, ReadContext &ctx)
{
    if (!v.isString())
        return ctx.fail(QStringLiteral("expected a string"));
    out = v.toString();
    return true;
}

namespace {

// The value of each Base64 digit by character code, -1 for every other character.
constexpr std::array<qint8, 256> base64Digits = [] {
    std::array<qint8, 256> digits{};
    digits.fill(-1);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        digits[uchar(alphabet[i])] = qint8(i);
    return digits;
}();

inline int base64Digit(char16_t c)
{
    return c < 256 ? base64Digits[c] : -1;
}

} // namespace

bool decodeStrictBase64(QStringView text, QByteArray &out)
{
    // One pass that checks and decodes: the text is the largest a message carries.
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return false;
    // Empty text stands for zero bytes and must leave here, before in[n - 1] is read.
    if (n == 0) {
        out = QByteArray();
        return true;
    }
    const char16_t *in = text.utf16();
    // A third "=" is not counted as padding; it is looked up as a digit and refused, since the
    // table gives it -1.
    const qsizetype padding = in[n - 1] != u'=' ? 0 : in[n - 2] != u'=' ? 1 : 2;
    const qsizetype whole = padding ? n - 4 : n; // the groups of four digits
    // Four digits make three bytes, less one for each "=": "QUI=" gives 4 / 4 * 3 - 1 = 2.
    QByteArray bytes(n / 4 * 3 - padding, Qt::Uninitialized);
    char *to = bytes.data();
    for (qsizetype i = 0; i < whole; i += 4) {
        const int a = base64Digit(in[i]), b = base64Digit(in[i + 1]), c = base64Digit(in[i + 2]),
                  d = base64Digit(in[i + 3]);
        // -1 has every bit set, so the combined value is negative as soon as one digit is bad.
        if ((a | b | c | d) < 0)
            return false;
        // Four 6-bit digits make 24 bits: "QUJD" is 16, 20, 9, 3, or 0x414243, which splits into
        // the bytes of "ABC".
        const uint group = uint(a) << 18 | uint(b) << 12 | uint(c) << 6 | uint(d);
        to[0] = char(group >> 16);
        to[1] = char(group >> 8);
        to[2] = char(group);
        to += 3;
    }
    if (padding) {
        // The bits the padding leaves unused must be zero: every byte string has one text.
        const int a = base64Digit(in[whole]), b = base64Digit(in[whole + 1]);
        const int c = padding == 1 ? base64Digit(in[whole + 2]) : 0;
        if ((a | b | c) < 0 || (padding == 2 ? (b & 0x0f) : (c & 0x03)) != 0)
            return false;
        // "QUI=" has the digits 16, 20, 8: 16 << 2 | 20 >> 4 is 65, and the low byte of 20 << 4 |
        // 8 >> 2 is 66, giving "AB".
        to[0] = char(a << 2 | b >> 4);
        if (padding == 1)
            to[1] = char(b << 4 | c >> 2);
    }
    out = std::move(bytes);
    return true;
}

bool readBytes(const QJsonValue &v, QByteArray &out, ReadContext &ctx)
{
    if (!v.isString())
        return ctx.fail(QStringLiteral("expected a Base64 string"));
    if (!decodeStrictBase64(v.toString(), out))
        return ctx.fail(QStringLiteral("invalid Base64"));
    return true;
}

bool parse(const QByteArray &text, QJsonValue &out, ReadContext &ctx)
{
    // Qt's parser reads more than JSON (see isJsonText), and keeps what it guessed.
    if (!isJsonText(text))
        return ctx.fail(QStringLiteral("not JSON text"));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError)
        return ctx.fail(QStringLiteral("malformed JSON: ") + err.errorString());
    // Without an error the document is an object or an array: Qt refuses a bare 5 at the top
    // level, though isJsonText lets it pass.
    out = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    return true;
}

} // namespace kest::json
