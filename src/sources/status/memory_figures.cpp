#include "sources/status/memory_figures.h"

#include <QHash>
#include <QList>

namespace kest {

MemoryFigures memoryFromMeminfo(const QByteArray &meminfo, double physicalBytes)
{
    QHash<QByteArray, double> kib;
    for (const QByteArray &line : meminfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QList<QByteArray> rest = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 v = rest.value(0).toULongLong(&ok);
        if (ok)
            kib.insert(line.left(colon), double(v));
    }
    // Values are in KiB whatever the unit text says ("kB").
    auto bytes = [&](const char *key) { return kib.value(key) * 1024.0; };
    MemoryFigures m;
    m.application = bytes("AnonPages");
    m.wired = bytes("Unevictable") + bytes("KernelStack") + bytes("PageTables") + bytes("SUnreclaim");
    m.compressed = bytes("Zswap");
    m.cached = bytes("Buffers") + bytes("Cached") - bytes("Shmem");
    m.free = bytes("MemFree");
    m.used = m.application + m.wired + m.compressed;
    m.total = physicalBytes;
    return m;
}

} // namespace kest
