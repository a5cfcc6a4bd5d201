/*
 * Cleans a status record in place, letting the type of each field choose between the two overloads
 * of one helper.
 */
#include "sources/status/finite_status.h"

#include <cmath>

namespace kest {

namespace {

void fix(double &v)
{
    if (!std::isfinite(v))
        v = 0;
}

void fix(std::optional<double> &v)
{
    if (v && !std::isfinite(*v))
        v.reset();
}

} // namespace

void dropNonFiniteFigures(MacStatus &s)
{
    // Pointers, so that the fix reaches the record itself. A figure added to the record is checked
    // only once it is listed here.
    for (double *v : {&s.cpu, &s.memory, &s.memoryUsedGB, &s.memoryTotalGB})
        fix(*v);
    for (std::optional<double> *v : {&s.gpu, &s.cpuUser, &s.cpuSystem, &s.memWiredGB, &s.memAppGB,
                                     &s.memCompressedGB, &s.memCacheGB, &s.memFreeGB, &s.gpuMemUsedGB,
                                     &s.gpuMemTotalGB, &s.netInBps, &s.netOutBps, &s.uptime})
        fix(*v);
    if (s.interfaces) {
        for (NetInterface &n : *s.interfaces) {
            fix(n.inBps);
            fix(n.outBps);
        }
    }
}

} // namespace kest
