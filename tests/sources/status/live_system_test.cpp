// The sampler against this machine's own kernel: procfs, a loop-mounted disk image and
// interfaces in a private network namespace.
#include "platform/linux/linux_interface_table.h"
#include "sources/status/mount_table.h"
#include "sources/status/network_figures.h"
#include "sources/status/sampler.h"
#include "support/private_netns.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <sched.h>
#include <sys/mount.h>

using namespace kest;

namespace {

constexpr double GiB = 1073741824.0;

double meminfoKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(qstrlen(key) + 1).simplified().split(' ').value(0).toDouble();
    return -1;
}

double procUptime()
{
    QFile f(QStringLiteral("/proc/uptime"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

int run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray output(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// The interfaces this machine has that the sampler counts, by iproute2's reading: wired and
// wireless ones with an IPv4 address that is not link-local. None on a machine that has
// only its loopback.
std::optional<QSet<QString>> countedInterfaces()
{
    const QJsonDocument links = QJsonDocument::fromJson(output(QStringLiteral("ip"), {"-j", "-4", "addr"}));
    if (!links.isArray())
        return std::nullopt;
    QSet<QString> names;
    for (const QJsonValue link : links.array()) {
        for (const QJsonValue address : link[QLatin1String("addr_info")].toArray()) {
            const QString name = address[QLatin1String("label")].toString(link[QLatin1String("ifname")].toString());
            const QString ip = address[QLatin1String("local")].toString();
            if (isCountedInterface(name) && !ip.isEmpty() && !ip.startsWith(u"169.254"))
                names.insert(name);
        }
    }
    return names;
}

// How many internal volumes the list holds on this machine: the start-up disk alone, when
// findmnt shows "/" on a disk file system (not an overlay, as in many containers).
int internalVolumes()
{
    const QJsonArray root = QJsonDocument::fromJson(output(QStringLiteral("findmnt"), {"-J", "-o", "FSTYPE", "/"}))
                                .object()
                                .value(QLatin1String("filesystems"))
                                .toArray();
    return root.size() == 1 && isLocalDiskFileSystem(root.first()[QLatin1String("fstype")].toString()) ? 1 : 0;
}

} // namespace

TEST(LiveSystem, SamplesThisMachine)
{
    Sampler sampler;
    const MacStatus first = sampler.sample();
    EXPECT_EQ(first.cpu, 0);
    EXPECT_EQ(first.cpuUser, 0.0);
    EXPECT_FALSE(first.netInBps);

    // Some work, so the processor counters move.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    volatile double spin = 0;
    while (std::chrono::steady_clock::now() < until)
        spin = spin + std::sqrt(spin + 1);
    const MacStatus s = sampler.sample();
    const double uptime = procUptime();

    EXPECT_NEAR(s.memoryTotalGB, meminfoKiB("MemTotal") * 1024 / GiB, 1e-9);
    // Loose bounds: other processes come and go, while a unit slip would be off by 1024 times.
    EXPECT_NEAR(*s.memAppGB, meminfoKiB("AnonPages") * 1024 / GiB, 1.0);
    EXPECT_NEAR(*s.memFreeGB, meminfoKiB("MemFree") * 1024 / GiB, 1.0);
    EXPECT_GT(s.memory, 0);
    EXPECT_LT(s.memory, 1);
    EXPECT_GT(s.cpu, 0);
    EXPECT_LE(s.cpu, 1);
    EXPECT_NEAR(s.cpu, *s.cpuUser + *s.cpuSystem, 1e-12);
    ASSERT_TRUE(s.uptime);
    EXPECT_NEAR(*s.uptime, uptime, 2);
    EXPECT_TRUE(s.netInBps && s.netOutBps);
    ASSERT_TRUE(s.interfaces);
    QSet<QString> listed;
    for (const NetInterface &n : *s.interfaces) {
        EXPECT_FALSE(n.ip.startsWith(u"169.254")) << n.bsd.toStdString();
        EXPECT_GE(n.inBps, 0);
        listed.insert(n.bsd);
    }
    if (const auto counted = countedInterfaces()) {
        EXPECT_EQ(listed, *counted);
        EXPECT_EQ(s.ip.has_value(), !counted->isEmpty());
    }
    EXPECT_TRUE(s.name);
    EXPECT_TRUE(json::encode(s));
}

// Root only: two ext4 images (one labelled, one mounted at a path with a space), a tmpfs and
// a bind mount of "/", in a mount namespace of this test's own so nothing outlives it.
TEST(LiveSystem, LoopMountedVolumes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString labelled = dir.filePath(QStringLiteral("labelled.img"));
    const QString plain = dir.filePath(QStringLiteral("plain.img"));
    for (const QString &image : {labelled, plain}) {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(16 << 20));
    }
    if (run(QStringLiteral("mkfs.ext4"), {"-q", "-F", "-L", "KestTest", labelled}) != 0
        || run(QStringLiteral("mkfs.ext4"), {"-q", "-F", plain}) != 0)
        GTEST_SKIP() << "mkfs.ext4 is not available";

    // The main thread's namespace is the one /proc/self/mountinfo shows.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mount namespace here (needs root)";

    const QString withLabel = dir.filePath(QStringLiteral("disk"));
    const QString withSpace = dir.filePath(QStringLiteral("kest test"));
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    const QString rootAgain = dir.filePath(QStringLiteral("rootagain"));
    for (const QString &p : {withLabel, withSpace, scratch, rootAgain})
        ASSERT_TRUE(QDir().mkpath(p));
    QStringList mounted;
    auto unmountAll = qScopeGuard([&] {
        for (auto it = mounted.crbegin(); it != mounted.crend(); ++it)
            run(QStringLiteral("umount"), {*it});
    });
    if (run(QStringLiteral("mount"), {"-o", "loop", labelled, withLabel}) != 0)
        GTEST_SKIP() << "loop mounts are refused here";
    mounted << withLabel;
    ASSERT_EQ(run(QStringLiteral("mount"), {"-o", "loop", plain, withSpace}), 0);
    mounted << withSpace;
    ASSERT_EQ(run(QStringLiteral("mount"), {"-t", "tmpfs", "none", scratch}), 0);
    mounted << scratch;
    ASSERT_EQ(run(QStringLiteral("mount"), {"--bind", "/", rootAgain}), 0);
    mounted << rootAgain;

    const QList<Volume> volumes = Sampler().volumes();
    ASSERT_FALSE(volumes.isEmpty());
    const int expectedInternal = internalVolumes();
    EXPECT_EQ(volumes.first().isInternal, expectedInternal > 0);
    int internal = 0;
    const Volume *disk = nullptr, *spaced = nullptr;
    for (const Volume &v : volumes) {
        internal += v.isInternal;
        if (v.name == u"KestTest")
            disk = &v;
        if (v.name == u"kest test")
            spaced = &v;
        EXPECT_NE(v.name, QStringLiteral("scratch"));
        EXPECT_NE(v.name, QStringLiteral("rootagain"));
        EXPECT_NE(v.name, QStringLiteral("disk")) << "label not found";
    }
    EXPECT_EQ(internal, expectedInternal);
    ASSERT_TRUE(disk);
    ASSERT_TRUE(spaced);
    EXPECT_FALSE(disk->isInternal);
    EXPECT_FALSE(spaced->isInternal);
    EXPECT_GT(disk->totalBytes, 8 << 20);
    EXPECT_LE(disk->totalBytes, 16 << 20);
    EXPECT_GT(disk->freeBytes, 0);
    EXPECT_LE(disk->freeBytes, disk->totalBytes);
}

// Root only: veth pairs in a network namespace of a thread of this test's own (no packet
// leaves it); the kernel's real interface table through the sampler.
TEST(LiveSystem, InterfacesInAPrivateNetworkNamespace)
{
    MacStatus first, second;
    QHash<QString, LinkCounters> baseline;
    const bool ran = test::inPrivateNetworkNamespace(
        {
            "ip link add en2 type veth peer name en10",
            "ip link add en3 type veth peer name wlp1s0",
            "ip link add vethx type veth peer name vethy",
            "ip addr add 198.51.100.2/24 dev en2",
            "ip addr add 198.51.100.3/24 dev en2",
            "ip addr add 192.0.2.10/24 dev en10",
            "ip addr add 169.254.7.7/16 dev en3",
            "ip addr add 203.0.113.5/24 dev wlp1s0",
            "ip addr add 192.0.2.99/24 dev vethx",
        },
        [&] {
            double now = 100;
            SamplerSetup setup;
            setup.interfaces = std::make_shared<LinuxInterfaceTable>();
            setup.clock = [&] { return Date{now}; };
            Sampler sampler(setup);
            first = sampler.sample();
            now += 2;
            second = sampler.sample();
            baseline = sampler.prevNet;
        });
    if (!ran)
        GTEST_SKIP() << "no private network namespace with veth links here (needs root)";

    QStringList listed;
    for (const NetInterface &n : *first.interfaces)
        listed << n.bsd + u'=' + n.ip;
    EXPECT_EQ(listed, (QStringList{"en2=198.51.100.3", "en10=192.0.2.10", "wlp1s0=203.0.113.5"}));
    EXPECT_EQ(first.ip, QStringLiteral("198.51.100.3"));
    EXPECT_FALSE(first.netInBps);
    EXPECT_TRUE(second.netInBps);
    EXPECT_EQ(QSet<QString>(baseline.keyBegin(), baseline.keyEnd()),
              (QSet<QString>{"en2", "en10", "en3", "wlp1s0"}));
}
