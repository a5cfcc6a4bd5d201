/*
 * Reads loosely typed JSON answers into optionals and builds the address and form texts that
 * requests carry. Figures pass through a chain: a JSON value becomes a double, loses any infinity
 * or NaN, and can then be cut to a whole number, with an empty optional travelling through
 * unchanged. The keyed readers look up one key and check its type before converting, and the error
 * code reader builds on them. Nothing is kept between calls except constants made at first use.
 */
#include "nas/dsm_values.h"

#include <QJsonArray>
#include <QUrl>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace kest::dsm {
namespace {

locale_t cLocale()
{
    // Made at the first call and never freed. It keeps "." as the decimal point, so "1.5" parses
    // alike under a user locale that writes a comma.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<double> finite(std::optional<double> figure)
{
    if (figure && !std::isfinite(*figure))
        return std::nullopt;
    return figure;
}

std::optional<double> number(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isDouble())
        return finite(value.toDouble());
    if (!value.isString())
        return std::nullopt;
    const QByteArray text = value.toString().toUtf8();
    // strtod skips leading white space, so " 5" would pass without this; an empty text would pass
    // the end check below as 0.
    if (text.isEmpty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    char *end = nullptr;
    const double parsed = strtod_l(text.constData(), &end, cLocale());
    // Parsing must consume the whole text: "12 GB" stops after "12" and gives none.
    if (end != text.constData() + text.size())
        return std::nullopt;
    // strtod also accepts "inf" and "nan", and turns "1e999" into infinity.
    return finite(parsed);
}

std::optional<qint64> int64(std::optional<double> figure)
{
    if (!figure || !std::isfinite(*figure))
        return std::nullopt;
    // Cuts toward zero, so -1.9 gives -1. The range check must precede the cast, which is
    // undefined for a double that does not fit.
    const double whole = std::trunc(*figure);
    // 2^63 itself is already out of range; -2^63 is the smallest value that fits.
    if (whole >= 0x1p63 || whole < -0x1p63)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<QString> string(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QJsonObject> object(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

QList<QJsonObject> objects(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (!v.isArray())
        return {};
    const QJsonArray array = v.toArray();
    QList<QJsonObject> result;
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return {};
        result.append(element.toObject());
    }
    return result;
}

int errorCode(const QJsonObject &answer)
{
    const std::optional<QJsonObject> error = object(answer, QStringLiteral("error"));
    if (!error)
        return 0;
    const QJsonValue code = error->value(QStringLiteral("code"));
    if (!code.isDouble())
        return 0;
    const double d = code.toDouble();
    // 403.0 passes and 403.5 gives 0; the bounds keep the cast to int defined.
    if (d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0)
        return 0;
    return static_cast<int>(d);
}

QStringList hostCandidates(const QString &host)
{
    QStringList result;
    for (const QString &piece : host.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = trimSpacesAndTabs(piece);
        // The split drops empty pieces but not blank ones: "a, ,b" still yields " " here.
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}

QString withScheme(const QString &address)
{
    if (address.contains(QLatin1String("://")))
        return address;
    return QStringLiteral("http://") + address;
}

QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    // The query characters of RFC 3986 stay as they are, except "&" (a field separator)
    // and "+" (read back as a space by form decoders).
    static const QByteArray literal = "!$'()*,;=:@/?";
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Encoding each part before joining keeps separators apart from data: the value "a&b" goes
        // out as "a%26b".
        body += QUrl::toPercentEncoding(name, literal) + '=' + QUrl::toPercentEncoding(value, literal);
    }
    return body.replace("+", "%2B");
}

QString encodeStrictly(const QString &text)
{
    QString result;
    // Whole code points, so a letter outside the 16-bit range is not judged as two surrogates.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            result += one;
            continue;
        }
        // One escape for each UTF-8 byte: "/" becomes %2F and "€" becomes %E2%82%AC.
        for (const char byte : one.toUtf8())
            result += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return result;
}

} // namespace kest::dsm
