/*
 * Turns text into numbers whatever the process locale, accepting a text only if all of it is a
 * number. readPlayerNumber turns commas into points and leaves the rest to readNumber; readInteger
 * filters the characters itself before converting them.
 */
#include "sources/media/number_reading.h"

#include <QByteArray>
#include <QString>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace kest {

namespace {

locale_t cLocale()
{
    // Made once on first use and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::optional<double> readNumber(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    // strtod would skip leading white space and stop early; both count as extra text.
    if (bytes.isEmpty() || isCSpace(bytes.front()) || !cLocale())
        return std::nullopt;
    char *end = nullptr;
    // "inf" and "nan" are accepted, and "1e999" gives infinity, so callers must handle values that
    // are not finite.
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // For "12abc" the end stops after 12, so the text is refused.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

std::optional<double> readPlayerNumber(QStringView text)
{
    QString decimalPoint = text.toString();
    // "3,5" reads as 3.5, but "1,234.5" becomes "1.234.5" and is refused.
    decimalPoint.replace(u',', u'.');
    return readNumber(decimalPoint);
}

std::optional<qint64> readInteger(QStringView text)
{
    QByteArray digits;
    digits.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == u'+' || c == u'-');
        if (!sign && !(c >= u'0' && c <= u'9'))
            return std::nullopt;
        // from_chars takes a minus but no plus, so "+5" is passed on as "5".
        if (c != u'+')
            digits.append(char(c.unicode()));
    }
    if (digits.isEmpty() || digits == "-")
        return std::nullopt;
    qint64 value = 0;
    const char *end = digits.constData() + digits.size();
    const auto [stop, error] = std::from_chars(digits.constData(), end, value);
    // 9223372036854775808, one past the range, sets the error.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace kest
