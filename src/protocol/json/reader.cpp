#include "protocol/json/reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace kest::json {

bool ReadContext::fail(const QString &description)
{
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

bool decodeStrictBase64(const QByteArray &text, QByteArray &out)
{
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return false;
    qsizetype padding = 0;
    if (n > 0 && text[n - 1] == '=')
        padding = (n > 1 && text[n - 2] == '=') ? 2 : 1;
    for (qsizetype i = 0; i < n - padding; ++i) {
        const char c = text[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                        || c == '+' || c == '/';
        if (!ok)
            return false;
    }
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    out = std::move(*result);
    return true;
}

bool readBytes(const QJsonValue &v, QByteArray &out, ReadContext &ctx)
{
    if (!v.isString())
        return ctx.fail(QStringLiteral("expected a Base64 string"));
    if (!decodeStrictBase64(v.toString().toLatin1(), out))
        return ctx.fail(QStringLiteral("invalid Base64"));
    return true;
}

bool parse(const QByteArray &text, QJsonValue &out, ReadContext &ctx)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError)
        return ctx.fail(QStringLiteral("malformed JSON: ") + err.errorString());
    out = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    return true;
}

} // namespace kest::json
