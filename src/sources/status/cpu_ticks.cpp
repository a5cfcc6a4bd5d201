/*
 * Turns the text of /proc/stat into three tick totals, and two such totals into shares of the time
 * between them. Nothing is kept here: the caller holds the earlier reading and passes it in with
 * the new one.
 */
#include "sources/status/cpu_ticks.h"

#include <QList>

namespace kest {

std::optional<CpuTicks> parseProcStat(const QByteArray &text)
{
    const qsizetype end = text.indexOf('\n');
    const QByteArray line = text.left(end < 0 ? text.size() : end);
    const QList<QByteArray> fields = line.simplified().split(' ');
    // cpu user nice system idle iowait irq softirq steal guest guest_nice; old kernels stop early.
    if (fields.size() < 5 || fields.at(0) != "cpu")
        return std::nullopt;
    // Counters that a short line lacks stay 0; the size check above guarantees user to idle.
    quint64 v[8] = {};
    for (qsizetype i = 1; i < fields.size() && i <= 8; ++i) {
        bool ok = false;
        v[i - 1] = fields.at(i).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    const auto [user, nice, system, idle, iowait, irq, softirq, steal] = v;
    return CpuTicks{user + nice, system + irq + softirq, idle + iowait + steal};
}

CpuShares cpuShares(const std::optional<CpuTicks> &previous, const CpuTicks &current)
{
    // Checked before the unsigned subtractions below, which would wrap to huge values if a total
    // had gone down.
    if (!previous || current.user < previous->user || current.system < previous->system
        || current.idle < previous->idle)
        return {};
    const double du = double(current.user - previous->user);
    const double ds = double(current.system - previous->system);
    const double di = double(current.idle - previous->idle);
    const double total = (du + ds) + di;
    if (!(total > 0))
        return {};
    // Growth of 30 user, 10 system and 60 idle ticks gives 0.3 and 0.1.
    return {du / total, ds / total};
}

} // namespace kest
