#include "sources/extras/number_text.h"

#include <QByteArray>

#include <charconv>

namespace kest {

namespace {

template<class T>
std::optional<T> parseWhole(QStringView text)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty())
        return std::nullopt;
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    // A leading "+" is a sign, as the tools may print it.
    if (*first == '+' && bytes.size() > 1 && first[1] != '-')
        ++first;
    T value{};
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseDecimal(QStringView text)
{
    // Latin-1 turns other characters into "?", which never parses.
    return parseWhole<double>(text);
}

std::optional<qint32> parseInt32(QStringView text)
{
    return parseWhole<qint32>(text);
}

} // namespace kest
