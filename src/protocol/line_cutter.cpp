#include "protocol/line_cutter.h"

#include <algorithm>
#include <cstring>

namespace kest {

void LineCutter::append(QByteArrayView bytes)
{
    if (overflow || bytes.isEmpty())
        return;
    const qsizetype needed = buffer.size() + bytes.size();
    // Grown by reallocating in place, at most to the bound and one read past it. The byte
    // array's own growth copies into a second block, so a line near the bound would be
    // held twice while it grows.
    if (needed > buffer.capacity())
        buffer.reserve(std::max(needed, std::min(buffer.capacity() * 2, maxBufferedBytes + bytes.size())));
    buffer.append(bytes);
}

std::optional<QByteArrayView> LineCutter::nextLine()
{
    while (!overflow) {
        const qsizetype lineFeed = buffer.indexOf('\n', scanned);
        if (lineFeed < 0) {
            scanned = buffer.size();
            return std::nullopt;
        }
        const qsizetype start = readOffset;
        readOffset = scanned = lineFeed + 1;
        const qsizetype length = lineFeed - start;
        if (length > maxBufferedBytes) {
            overflow = true;
            break;
        }
        if (length > 0)
            return QByteArrayView(buffer.constData() + start, length);
    }
    return std::nullopt;
}

bool LineCutter::finishRead()
{
    if (!overflow && readOffset > 0) {
        // Moved to the front of the same block, so that growing it stays in place.
        const qsizetype rest = buffer.size() - readOffset;
        std::memmove(buffer.data(), buffer.constData() + readOffset, size_t(rest));
        buffer.resize(rest);
        scanned -= readOffset;
        readOffset = 0;
    }
    if (buffer.size() > maxBufferedBytes)
        overflow = true;
    // After a long line the block would stay at its size for the link's life; give it
    // back once little of it is in use. The copy is at most a quarter of what was
    // appended to grow it, so reads stay linear.
    else if (buffer.capacity() > keptCapacityBytes && buffer.size() < buffer.capacity() / 4)
        buffer = QByteArray(buffer.constData(), buffer.size());
    if (overflow) {
        buffer = QByteArray();
        readOffset = scanned = 0;
        return false;
    }
    return true;
}

} // namespace kest
