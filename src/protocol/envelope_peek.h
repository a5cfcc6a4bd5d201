#pragma once

#include <QByteArrayView>

#include <optional>

namespace kest {

// The only protocol version this side writes and reads.
inline constexpr qint64 protocolVersion = 1;

// The version of an envelope line, read before (and without) its message, so
// that a peer speaking another version is recognised without understanding it.
struct EnvelopePeek {
    qint64 v = 0;

    // Needs a JSON object whose "v" is a whole number ("v":1.0 reads as 1);
    // anything else, "v":"1" included, gives nothing.
    static std::optional<EnvelopePeek> read(QByteArrayView line);
};

} // namespace kest
