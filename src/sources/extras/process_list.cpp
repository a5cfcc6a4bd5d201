/*
 * Ranks processes by CPU share from two readings of the process table. The earlier reading is
 * indexed by process id, and each process of the later one is looked up there to choose the time
 * span its ticks are divided by.
 */
#include "sources/extras/process_list.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace kest {

namespace {

struct EarlierUsage {
    quint64 cpuTicks;
    quint64 startTicks;
};

// An interval of zero or less gives 0, and so does a result that is not finite; a NaN would break
// the ordering the sort relies on.
double percentOfACore(double cpuSeconds, double seconds)
{
    const double percent = seconds > 0 ? cpuSeconds / seconds * 100 : 0;
    return std::isfinite(percent) ? percent : 0;
}

} // namespace

QList<ListedProcess> busiestProcesses(const ProcessSnapshot &previous, const ProcessSnapshot &current)
{
    QHash<qint32, EarlierUsage> before;
    before.reserve(previous.processes.size());
    for (const ProcessReading &p : previous.processes)
        before.insert(p.pid, EarlierUsage{p.cpuTicks, p.startTicks});

    const double perTick = current.ticksPerSecond > 0 ? 1 / current.ticksPerSecond : 0;
    const double interval = current.atSeconds - previous.atSeconds;
    QList<ListedProcess> listed;
    listed.reserve(current.processes.size());
    for (const ProcessReading &p : current.processes) {
        ListedProcess entry;
        entry.startTicks = p.startTicks;
        entry.info.pid = p.pid;
        entry.info.name = p.name;
        entry.info.memMB = double(p.residentKiB) / 1024;
        const auto seen = before.constFind(p.pid);
        if (seen != before.cend() && seen->startTicks == p.startTicks) {
            // The counters are unsigned, so one that went backwards would wrap to a huge
            // difference; it counts as no use.
            const quint64 used = p.cpuTicks > seen->cpuTicks ? p.cpuTicks - seen->cpuTicks : 0;
            entry.info.cpu = percentOfACore(double(used) * perTick, interval);
        } else {
            // With 100 ticks per second, a start at tick 5000 and a reading at 60 s, the age is 10
            // s; 200 used ticks then show as 20 percent.
            const double age = current.atSeconds - double(p.startTicks) * perTick;
            entry.info.cpu = percentOfACore(double(p.cpuTicks) * perTick, age);
        }
        listed.append(std::move(entry));
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const ListedProcess &a, const ListedProcess &b) { return a.info.cpu > b.info.cpu; });
    return listed;
}

} // namespace kest
