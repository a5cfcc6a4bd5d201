#include "fakes/fake_interface_table.h"
#include "sources/status/finite_status.h"
#include "sources/status/sampler.h"
#include "sources/status/fixture_tree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <limits>

using namespace kest;

namespace {

SamplerSetup hostSetup(const QString &root)
{
    SamplerSetup s;
    s.roots.proc = root + QStringLiteral("/proc");
    s.roots.sys = root + QStringLiteral("/sys");
    s.roots.etc = root + QStringLiteral("/etc");
    s.interfaces = std::make_shared<FakeInterfaceTable>();
    s.clock = [] { return Date{0}; };
    s.physicalMemory = [] { return 16.0 * 1024 * 1024 * 1024; }; // 16 GiB
    return s;
}

// As the system changes the name: a new file written beside the old one, then renamed over it.
void replaceByRename(const QString &path, const QByteArray &content)
{
    const QString next = path + QStringLiteral(".next");
    QFile f(next);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
}

// The open descriptors of this process on the file (also once it is deleted).
QList<int> descriptorsOn(const QString &path)
{
    QList<int> out;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)).startsWith(path))
            out.append(fd.toInt());
    return out;
}

} // namespace

TEST(SamplerFixture, HostFigures)
{
    Sampler sampler(hostSetup(test::fixture("host")));
    const MacStatus s = sampler.sample();

    // Memory, from the fixture's meminfo (KiB): app 6 GiB, wired 0.5 GiB, zswap 0.25 GiB.
    EXPECT_DOUBLE_EQ(*s.memAppGB, 6);
    EXPECT_DOUBLE_EQ(*s.memWiredGB, 0.5);
    EXPECT_DOUBLE_EQ(*s.memCompressedGB, 0.25);
    EXPECT_DOUBLE_EQ(*s.memCacheGB, 3.75);
    EXPECT_DOUBLE_EQ(*s.memFreeGB, 2);
    EXPECT_DOUBLE_EQ(s.memoryUsedGB, 6.75);
    EXPECT_DOUBLE_EQ(s.memoryTotalGB, 16);
    EXPECT_DOUBLE_EQ(s.memory, 6.75 / 16);

    // Graphics: card0 reports no load, card2 reports 37 (before card10 in numeric order),
    // with memory in use but no total.
    EXPECT_DOUBLE_EQ(*s.gpu, 0.37);
    EXPECT_DOUBLE_EQ(*s.gpuMemUsedGB, 0.5);
    EXPECT_FALSE(s.gpuMemTotalGB);

    EXPECT_EQ(s.chip, QStringLiteral("Example Chip 9000 @ 3.00GHz"));
    EXPECT_EQ(s.model, QStringLiteral("Kest Board K1"));
    EXPECT_EQ(s.name, QStringLiteral("작업실 \"컴퓨터\""));
    EXPECT_DOUBLE_EQ(*s.uptime, 12345.67);
    EXPECT_TRUE(json::encode(s));
}

TEST(SamplerFixture, FallbacksWhenFilesAreMissing)
{
    test::FixtureCopy host("host");
    host.remove(QStringLiteral("etc/machine-info"));
    host.remove(QStringLiteral("sys/class/dmi/id/product_name"));
    host.write(QStringLiteral("sys/firmware/devicetree/base/model"), QByteArray("Kest Pi 5 Model B\0junk", 22));
    host.remove(QStringLiteral("sys/class/drm/card2/device/gpu_busy_percent"));
    host.remove(QStringLiteral("sys/class/drm/card10/device/gpu_busy_percent"));
    host.write(QStringLiteral("proc/cpuinfo"), "processor\t: 0\nBogoMIPS\t: 108.00\n");
    host.remove(QStringLiteral("proc/meminfo"));
    host.remove(QStringLiteral("proc/uptime"));

    Sampler sampler(hostSetup(host.path()));
    const MacStatus s = sampler.sample();
    EXPECT_EQ(s.name, QStringLiteral("kestbox"));
    EXPECT_EQ(s.model, QStringLiteral("Kest Pi 5 Model B"));
    EXPECT_FALSE(s.chip);
    EXPECT_FALSE(s.gpu);
    EXPECT_FALSE(s.gpuMemUsedGB);
    EXPECT_FALSE(s.gpuMemTotalGB);
    EXPECT_EQ(s.memory, 0);
    EXPECT_EQ(s.memAppGB, 0.0);
    EXPECT_DOUBLE_EQ(s.memoryTotalGB, 16); // physical memory does not come from meminfo
    EXPECT_FALSE(s.uptime);

    // A device-tree model without a terminating NUL is taken whole.
    host.write(QStringLiteral("sys/firmware/devicetree/base/model"), "Board X");
    EXPECT_EQ(Sampler(hostSetup(host.path())).sample().model, QStringLiteral("Board X"));
}

// The figures are read at every sample; the cards are listed at the first sample and again
// at the first sample a minute or more after the last listing, so a card that comes later
// is found, while a card that stays keeps its open files.
TEST(SamplerFixture, GraphicsCardsListedEveryMinuteFiguresReadEverySample)
{
    test::FixtureCopy host("host");
    double now = 0;
    SamplerSetup setup = hostSetup(host.path());
    setup.clock = [&] { return Date{now}; };
    Sampler sampler(setup);
    EXPECT_DOUBLE_EQ(*sampler.sample().gpu, 0.37);

    now = 2;
    host.write(QStringLiteral("sys/class/drm/card2/device/gpu_busy_percent"), "55\n");
    host.write(QStringLiteral("sys/class/drm/card2/device/mem_info_vram_used"), "1073741824\n");
    MacStatus s = sampler.sample();
    EXPECT_DOUBLE_EQ(*s.gpu, 0.55);
    EXPECT_DOUBLE_EQ(*s.gpuMemUsedGB, 1);

    // A card whose load stops reading as a number gives way to the next one, with its own
    // (absent) memory figures.
    now = 4;
    host.write(QStringLiteral("sys/class/drm/card2/device/gpu_busy_percent"), "busy\n");
    s = sampler.sample();
    EXPECT_DOUBLE_EQ(*s.gpu, 0.9);
    EXPECT_FALSE(s.gpuMemUsedGB);

    // A card that appears later is found at the first sample a minute after the listing.
    host.write(QStringLiteral("sys/class/drm/card1/device/gpu_busy_percent"), "12\n");
    host.write(QStringLiteral("sys/class/drm/card2/device/gpu_busy_percent"), "20\n");
    now = 59.5;
    EXPECT_DOUBLE_EQ(*sampler.sample().gpu, 0.2);
    const QString card2 = host.path() + QStringLiteral("/sys/class/drm/card2/device/gpu_busy_percent");
    const QString card10 = host.path() + QStringLiteral("/sys/class/drm/card10/");
    const QList<int> card2Open = descriptorsOn(card2);
    ASSERT_EQ(card2Open.size(), 1);
    ASSERT_EQ(descriptorsOn(card10).size(), 1);
    ASSERT_TRUE(QDir(card10).removeRecursively());
    now = 60;
    EXPECT_DOUBLE_EQ(*sampler.sample().gpu, 0.12);
    // The card that stayed is still read through the same descriptor; the one that went is
    // closed.
    EXPECT_EQ(descriptorsOn(card2), card2Open);
    EXPECT_TRUE(descriptorsOn(card10).isEmpty());

    // The next listing is due a minute later again; a clock set back lists at once.
    host.write(QStringLiteral("sys/class/drm/card0/device/gpu_busy_percent"), "3\n");
    now = 119;
    EXPECT_DOUBLE_EQ(*sampler.sample().gpu, 0.12);
    now = 50; // before the last listing
    EXPECT_DOUBLE_EQ(*sampler.sample().gpu, 0.03);
}

// Without any card that gives a figure, the cards are looked for again at the same pace.
TEST(SamplerFixture, GraphicsCardFoundLaterWhenNoneGaveFigures)
{
    test::FixtureCopy host("host");
    host.remove(QStringLiteral("sys/class/drm/card2/device/gpu_busy_percent"));
    host.remove(QStringLiteral("sys/class/drm/card10/device/gpu_busy_percent"));
    double now = 1000;
    SamplerSetup setup = hostSetup(host.path());
    setup.clock = [&] { return Date{now}; };
    Sampler sampler(setup);
    EXPECT_FALSE(sampler.sample().gpu);

    host.write(QStringLiteral("sys/class/drm/card3/device/gpu_busy_percent"), "40\n");
    for (now = 1002; now < 1060; now += 2)
        ASSERT_FALSE(sampler.sample().gpu) << now;
    now = 1060;
    EXPECT_EQ(sampler.sample().gpu, 0.4);
}

TEST(SamplerFixture, ProcessorShares)
{
    test::FixtureCopy host("host");
    Sampler sampler(hostSetup(host.path()));
    auto setStat = [&](const char *line) { host.write(QStringLiteral("proc/stat"), QByteArray(line) + "\n"); };

    setStat("cpu 100 0 50 850 0 0 0 0 0 0");
    MacStatus s = sampler.sample();
    EXPECT_EQ(s.cpu, 0);
    EXPECT_EQ(s.cpuUser, 0.0);

    setStat("cpu 130 0 55 860 0 5 0 0 0 0");
    s = sampler.sample();
    EXPECT_DOUBLE_EQ(*s.cpuUser, 0.6);
    EXPECT_DOUBLE_EQ(*s.cpuSystem, 0.2);
    EXPECT_DOUBLE_EQ(s.cpu, 0.8);

    // Ticks going backwards (a processor went offline, a counter reset): zero shares, and the
    // new totals are the next reference.
    setStat("cpu 20 0 10 100 0 0 0 0 0 0");
    s = sampler.sample();
    EXPECT_EQ(s.cpu, 0);
    EXPECT_EQ(sampler.prevTicks->user, 20u);

    // An unreadable file gives zero shares and keeps the reference.
    host.write(QStringLiteral("proc/stat"), "garbage\n");
    s = sampler.sample();
    EXPECT_EQ(s.cpu, 0);
    EXPECT_EQ(sampler.prevTicks->user, 20u);

    setStat("cpu 30 10 20 150 0 0 0 0 0 0");
    s = sampler.sample();
    EXPECT_DOUBLE_EQ(*s.cpuUser, 0.25);
    EXPECT_DOUBLE_EQ(*s.cpuSystem, 0.125);
}

TEST(SamplerFixture, NoPhysicalMemoryGivesZeroShare)
{
    SamplerSetup setup = hostSetup(test::fixture("host"));
    setup.physicalMemory = [] { return 0.0; };
    const MacStatus s = Sampler(setup).sample();
    EXPECT_EQ(s.memory, 0);
    EXPECT_TRUE(json::encode(s));
}

TEST(SamplerFixture, NonFiniteFiguresNeverReachTheRecord)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    MacStatus s;
    s.cpu = nan;
    s.memory = inf;
    s.memoryTotalGB = 16;
    s.gpu = nan;
    s.cpuUser = 0.5;
    s.netInBps = inf;
    s.uptime = -inf;
    s.interfaces = QList<NetInterface>{{"en0", "en0", "10.0.0.1", nan, 7}};
    dropNonFiniteFigures(s);
    EXPECT_EQ(s.cpu, 0);
    EXPECT_EQ(s.memory, 0);
    EXPECT_EQ(s.memoryTotalGB, 16);
    EXPECT_FALSE(s.gpu);
    EXPECT_EQ(s.cpuUser, 0.5);
    EXPECT_FALSE(s.netInBps);
    EXPECT_FALSE(s.uptime);
    EXPECT_EQ(s.interfaces->at(0).inBps, 0);
    EXPECT_EQ(s.interfaces->at(0).outBps, 7);
    EXPECT_TRUE(json::encode(s));
}

// The name is kept between samples and read again only when the file changed, however it
// changed, at the next sample after the change.
TEST(ComputerName, FollowsEveryChangeOfMachineInfoAtTheNextSample)
{
    test::FixtureCopy host("host");
    const QString file = host.path() + QStringLiteral("/etc/machine-info");
    Sampler sampler(hostSetup(host.path()));
    EXPECT_EQ(sampler.sample().name, QStringLiteral("작업실 \"컴퓨터\""));

    replaceByRename(file, "PRETTY_HOSTNAME=Studio\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Studio"));
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Studio"));

    // Written in place: taken once the writer has closed the file, not halfway.
    QFile inPlace(file);
    ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate));
    inPlace.write("PRETTY_HOSTNAME=Half");
    inPlace.flush();
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Studio"));
    inPlace.write("way\n");
    inPlace.close();
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Halfway"));

    // Gone: the host name; back again: its name.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(sampler.sample().name, QStringLiteral("kestbox"));
    replaceByRename(file, "PRETTY_HOSTNAME='Back again'\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Back again"));
}

// Where the folder cannot be watched (here: it does not exist yet), the file is read at every
// sample, so a name that appears later is still found.
TEST(ComputerName, WithoutAFolderToWatchReadsEverySample)
{
    test::FixtureCopy host("host");
    QDir(host.path() + QStringLiteral("/etc")).removeRecursively();
    Sampler sampler(hostSetup(host.path()));
    EXPECT_EQ(sampler.sample().name, QStringLiteral("kestbox"));

    host.write(QStringLiteral("etc/machine-info"), "PRETTY_HOSTNAME=Late\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Late"));
    // From then on the folder is watched.
    replaceByRename(host.path() + QStringLiteral("/etc/machine-info"), "PRETTY_HOSTNAME=Later\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Later"));
}

// A machine-info that is a link into a managed tree: the watch on the folder sees only the
// link's name, never its target being replaced, so the link is read at every sample.
TEST(ComputerName, ALinkedMachineInfoIsReadEverySample)
{
    test::FixtureCopy host("host");
    const QString target = host.path() + QStringLiteral("/store/machine-info");
    host.write(QStringLiteral("store/machine-info"), "PRETTY_HOSTNAME=First\n");
    const QString file = host.path() + QStringLiteral("/etc/machine-info");
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(target, file));
    Sampler sampler(hostSetup(host.path()));
    EXPECT_EQ(sampler.sample().name, QStringLiteral("First"));

    replaceByRename(target, "PRETTY_HOSTNAME=Second\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Second"));
    host.write(QStringLiteral("store/machine-info"), "PRETTY_HOSTNAME=Third\n"); // in place
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Third"));

    // Replaced by a plain file: watched again, and still followed.
    replaceByRename(file, "PRETTY_HOSTNAME=Plain\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Plain"));
    replaceByRename(target, "PRETTY_HOSTNAME=Fourth\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Plain"));
}
