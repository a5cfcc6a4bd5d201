#include "protocol/line_cutter.h"

namespace kest {

namespace {
constexpr qsizetype shrinkAboveBytes = qsizetype(8) * 1024 * 1024;
}

void LineCutter::append(QByteArrayView bytes)
{
    if (!overflow)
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
        buffer.remove(0, readOffset);
        scanned -= readOffset;
        readOffset = 0;
    }
    if (buffer.size() > maxBufferedBytes)
        overflow = true;
    // After a long line the allocation would stay at its size for the link's
    // life; give it back once little of it is in use. The copy is at most a
    // quarter of what was appended to grow it, so reads stay linear.
    else if (buffer.capacity() > shrinkAboveBytes && buffer.size() < buffer.capacity() / 4)
        buffer = QByteArray(buffer.constData(), buffer.size());
    if (overflow) {
        buffer = QByteArray();
        readOffset = scanned = 0;
        return false;
    }
    return true;
}

} // namespace kest
