#include "protocol/write_backlog.h"

#include <algorithm>

namespace kest {

void WriteBacklog::append(Connection::ByteMaker make, qint64 heldBytes)
{
    heldBytes = std::max<qint64>(heldBytes, 0);
    entries.append({std::move(make), heldBytes});
    held += heldBytes;
}

QByteArray WriteBacklog::makeNext()
{
    Entry next = entries.takeFirst();
    held -= next.heldBytes;
    // A backlog that has drained gives back the room a long one took.
    if (entries.isEmpty() && entries.capacity() > 64)
        entries = QList<Entry>();
    return next.make();
}

void WriteBacklog::clear()
{
    entries = QList<Entry>(); // clear() would keep the room
    held = 0;
}

} // namespace kest
