// Feeds arbitrary bytes, split into arbitrary reads, through the line cutter
// and the envelope decoder, and checks the lines against a plain split of the
// whole stream: same lines, same order, none empty, none holding a LF; and a
// decoded line never gives both a message and a foreign version.
#include "protocol/line_cutter.h"
#include "protocol/model/envelope.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

QList<QByteArray> referenceLines(const QByteArray &stream)
{
    QList<QByteArray> lines = stream.split('\n');
    lines.removeLast();
    lines.removeAll(QByteArray());
    return lines;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the read sizes; the rest is the stream.
    unsigned seed = data[0];
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    kest::LineCutter cutter;
    QList<QByteArray> lines;
    for (qsizetype offset = 0; offset < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype readSize = std::min<qsizetype>(1 + (seed >> 16) % 64, stream.size() - offset);
        cutter.append(QByteArrayView(stream).sliced(offset, readSize));
        offset += readSize;
        while (const auto line = cutter.nextLine()) {
            check(!line->isEmpty() && !line->contains('\n'));
            lines.append(line->toByteArray());
            const auto decoded = kest::Envelope::decode(lines.last());
            check(!(decoded.message && decoded.foreignVersion));
            check(!decoded.foreignVersion || *decoded.foreignVersion != kest::Envelope::currentVersion);
        }
        check(cutter.finishRead());
    }
    check(lines == referenceLines(stream));
    check(cutter.pendingBytes() == stream.size() - (stream.lastIndexOf('\n') + 1));
    return 0;
}
