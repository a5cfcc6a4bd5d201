#pragma once

#include <QByteArray>

namespace kest {

// Memory in bytes.
struct MemoryFigures {
    double used = 0;
    double total = 0;
    double wired = 0;
    double application = 0;
    double compressed = 0;
    double cached = 0;
    double free = 0;
};

// Maps /proc/meminfo onto the kinds the tablet shows:
//   application = AnonPages
//   wired       = Unevictable + KernelStack + PageTables + SUnreclaim
//   compressed  = Zswap
//   cached      = Buffers + Cached - Shmem
//   free        = MemFree
//   used        = application + wired + compressed
// A missing line counts as 0, so unreadable text gives zeros. total is the physical memory
// size, passed in because it does not depend on this text.
MemoryFigures memoryFromMeminfo(const QByteArray &meminfo, double physicalBytes);

} // namespace kest
