#pragma once

#include <QByteArray>

#include <optional>

namespace kest {

// Processor tick totals over all processors; user counts nice time too.
struct CpuTicks {
    quint64 user = 0;
    quint64 system = 0;
    quint64 idle = 0;
};

struct CpuShares {
    double user = 0;
    double system = 0;
};

// The aggregate "cpu" line of /proc/stat: user = user + nice, system = system + irq + softirq,
// idle = idle + iowait + steal. Guest time is already inside user and nice. The per-processor
// lines are not summed: an offline processor drops out of them and would look like time
// running backwards.
std::optional<CpuTicks> parseProcStat(const QByteArray &text);

// Shares of the time between two readings; (0, 0) without a previous reading, when any
// total went down, or when no time passed.
CpuShares cpuShares(const std::optional<CpuTicks> &previous, const CpuTicks &current);

} // namespace kest
