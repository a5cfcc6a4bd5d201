#pragma once

#include "protocol/connection.h"

#include <QList>

namespace kest {

// How much one link may have waiting to be made and sent. A tablet that stops reading but
// keeps asking would otherwise grow the helper for as long as it stays linked.
struct BacklogLimits {
    qsizetype lines = 10'000;
    qint64 bytes = 64 * 1024 * 1024;
};

// The writes of one link not yet made, oldest first, with what they hold.
class WriteBacklog {
public:
    explicit WriteBacklog(BacklogLimits limits) : limits(limits) {}

    void append(Connection::ByteMaker make, qint64 heldBytes);
    bool isEmpty() const { return entries.isEmpty(); }
    // Makes the oldest write and lets go of it.
    QByteArray makeNext();
    // Lets go of every write unmade.
    void clear();
    bool overLimits() const { return entries.size() > limits.lines || held > limits.bytes; }
    qsizetype lines() const { return entries.size(); }
    qint64 bytes() const { return held; }

private:
    struct Entry {
        Connection::ByteMaker make;
        qint64 heldBytes = 0;
    };

    const BacklogLimits limits;
    QList<Entry> entries;
    qint64 held = 0;
};

} // namespace kest
