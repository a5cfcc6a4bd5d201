#pragma once

#include "protocol/model/message.h"

#include <optional>

namespace kest {

// One line on a link: {"v":1,"msg":...}. The version is read first, so a peer that speaks
// another protocol version is recognised without understanding its messages.
struct Envelope {
    static constexpr qint64 currentVersion = 1;

    qint64 v = currentVersion;
    Message msg;
    KEST_FIELDS(Envelope, v, msg)

    // Only the version of a line.
    struct Peek {
        qint64 v = 0;
        KEST_FIELDS(Peek, v)
    };

    // At most one of the two is present; neither when the line is dropped.
    struct Decoded {
        std::optional<Message> message;
        std::optional<qint64> foreignVersion;
    };

    // A line without its line feed.
    static Decoded decode(const QByteArray &line);
};

// The envelope line for a message, line feed included, or nothing when the message
// holds a value that cannot be written.
std::optional<QByteArray> encodeEnvelopeLine(const Message &message);

} // namespace kest
