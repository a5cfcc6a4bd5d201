// What every fuzz target needs: the input as Qt bytes or text, a way to cut it into the
// several files or fields one reading takes, and a failed expectation as a crash.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace kest::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The part before the first `separator` and the part after it; the second is none when
// the input holds no separator.
inline std::pair<QByteArray, std::optional<QByteArray>> splitOnce(const QByteArray &input,
                                                                  QByteArrayView separator)
{
    const qsizetype at = input.indexOf(separator);
    if (at < 0)
        return {input, std::nullopt};
    return {input.left(at), input.mid(at + separator.size())};
}

// libFuzzer keeps the input that made the process abort.
inline void expect(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace kest::fuzz
