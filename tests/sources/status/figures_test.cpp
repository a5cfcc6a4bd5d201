/*
 * Checks the arithmetic behind the CPU and memory figures and the natural ordering of names, on
 * values written in the tests. CPU use takes two steps: a parser folds the aggregate line into
 * three counters, then cpuShares compares two such readings. The memory mapping and the name
 * comparison each stand alone.
 */
#include "sources/status/cpu_ticks.h"
#include "sources/status/memory_figures.h"
#include "sources/status/natural_order.h"

#include <gtest/gtest.h>

using namespace kest;

TEST(CpuTicks, ReadsTheAggregateLine)
{
    // user nice system idle iowait irq softirq steal guest guest_nice
    const auto t = parseProcStat("cpu  10 2 5 80 1 3 4 6 9 9\ncpu0 1 1 1 1 1 1 1 1 0 0\n");
    ASSERT_TRUE(t);
    // 10 + 2 = 12. Adding the two guest 9s would count that time twice.
    EXPECT_EQ(t->user, 12u);   // guest time is already inside user and nice
    EXPECT_EQ(t->system, 12u); // system + irq + softirq
    EXPECT_EQ(t->idle, 87u);   // idle + iowait + steal
    EXPECT_TRUE(parseProcStat("cpu 1 2 3 4\n")); // old kernels stop after idle
    EXPECT_FALSE(parseProcStat("cpu0 1 2 3 4 5\n"));
    // One unreadable field refuses the whole line.
    EXPECT_FALSE(parseProcStat("cpu 1 2 x 4 5\n"));
    EXPECT_FALSE(parseProcStat(""));
}

TEST(CpuTicks, Shares)
{
    struct Case {
        const char *what;
        std::optional<CpuTicks> previous;
        CpuTicks current;
        double user, system;
    };
    // In the normal case the counters grow by 30, 10 and 60, so the shares are 30/100 and 10/100.
    // If any counter falls, both shares are 0, since an unsigned difference would wrap. The last
    // case needs integer subtraction before any conversion: 2^60 + 3 has no exact double, but the
    // differences 3 and 1 do.
    const Case cases[] = {
        {"first sample", std::nullopt, {100, 50, 850}, 0, 0},
        {"normal", CpuTicks{100, 50, 850}, {130, 60, 910}, 0.3, 0.1},
        {"user went down", CpuTicks{100, 50, 850}, {99, 60, 910}, 0, 0},
        {"idle went down", CpuTicks{100, 50, 850}, {130, 60, 849}, 0, 0},
        {"no time passed", CpuTicks{100, 50, 850}, {100, 50, 850}, 0, 0},
        {"all idle", CpuTicks{100, 50, 850}, {100, 50, 950}, 0, 0},
        {"beyond 2^53 stays exact", CpuTicks{(1ull << 60), 0, 0}, {(1ull << 60) + 3, 1, 0}, 0.75, 0.25},
    };
    for (const Case &c : cases) {
        const CpuShares s = cpuShares(c.previous, c.current);
        EXPECT_DOUBLE_EQ(s.user, c.user) << c.what;
        EXPECT_DOUBLE_EQ(s.system, c.system) << c.what;
        EXPECT_LE(s.user + s.system, 1.0) << c.what;
    }
}

TEST(MemoryFigures, MapsMeminfoKinds)
{
    const QByteArray meminfo = "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 10 kB\nCached: 300 kB\n"
                               "Shmem: 50 kB\nAnonPages: 400 kB\nUnevictable: 1 kB\nKernelStack: 2 kB\n"
                               "PageTables: 3 kB\nSUnreclaim: 4 kB\nZswap: 20 kB\nHugePages_Total: 7\n";
    const MemoryFigures m = memoryFromMeminfo(meminfo, 1024000);
    EXPECT_EQ(m.application, 400 * 1024.0);
    // Unevictable, KernelStack, PageTables and SUnreclaim: 1 + 2 + 3 + 4.
    EXPECT_EQ(m.wired, 10 * 1024.0);
    EXPECT_EQ(m.compressed, 20 * 1024.0);
    // Buffers plus Cached less Shmem: 10 + 300 - 50.
    EXPECT_EQ(m.cached, 260 * 1024.0);
    EXPECT_EQ(m.free, 100 * 1024.0);
    // The sum 400 + 10 + 20, not the total less the free memory, which would give 900.
    EXPECT_EQ(m.used, 430 * 1024.0);
    EXPECT_EQ(m.total, 1024000.0);

    // Without Zswap (no compressed memory) and with nothing readable at all.
    EXPECT_EQ(memoryFromMeminfo("AnonPages: 4 kB\n", 1).compressed, 0);
    const MemoryFigures none = memoryFromMeminfo({}, 8192);
    EXPECT_EQ(none.used, 0);
    EXPECT_EQ(none.free, 0);
    // The total comes from the argument, so it holds even when the text is empty.
    EXPECT_EQ(none.total, 8192);
}

TEST(NaturalOrder, Compares)
{
    struct Case {
        const char *a, *b;
        int sign;
    };
    // Digit runs compare by value, ignoring leading zeros and letter case. The last pair is too
    // long for 64 bits, so its runs cannot be compared as built-in integers.
    const Case cases[] = {
        {"en2", "en10", -1}, {"en10", "en2", 1},   {"en2", "en2", 0},     {"eth0", "en0", 1},
        {"En3", "en2", 1},   {"EN2", "en2", 0},    {"en02", "en2", 0},    {"en", "en0", -1},
        {"wl1", "wlan0", -1}, {"en9", "en10a", -1}, {"en99999999999999999999", "en100000000000000000000", -1},
    };
    for (const Case &c : cases) {
        const int r = naturalCompare(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Only the sign of the result is compared, not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}
