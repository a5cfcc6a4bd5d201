#include "protocol/envelope_peek.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace kest {

std::optional<EnvelopePeek> EnvelopePeek::read(QByteArrayView line)
{
    // The parser copies what it keeps, so it may read the caller's bytes in place.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()));
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue v = document.object().value(QLatin1StringView("v"));
    // toInteger falls back to its default for fractions, out-of-range numbers and
    // non-numbers; two different defaults tell those apart from a real integer.
    const qint64 version = v.toInteger(0);
    if (version != v.toInteger(1))
        return std::nullopt;
    return EnvelopePeek{version};
}

} // namespace kest
