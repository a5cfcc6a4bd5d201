// The sampler against this machine's own kernel: procfs, a loop-mounted disk image and
// interfaces in a private network namespace.
#include "platform/linux/linux_interface_table.h"
#include "sources/status/mount_table.h"
#include "sources/status/network_figures.h"
#include "sources/status/sampler.h"
#include "support/private_netns.h"
#include "support/raw_frames.h"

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>
#include <thread>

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
    QSet<QString> baseline;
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
            for (const LinkKey &link : sampler.prevNet.keys())
                baseline.insert(link.name);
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
    EXPECT_EQ(baseline, (QSet<QString>{"en2", "en10", "en3", "wlp1s0"}));
}

namespace {

// Runs a shell command in the calling thread's network namespace.
bool shell(const QByteArray &command)
{
    return std::system((command + " >/dev/null 2>&1").constData()) == 0;
}

// Waits until the link is up as the kernel reports it (carrier on and its queue started, which
// the kernel does shortly after, on a worker of its own), so frames sent out of it are counted.
bool waitUntilUp(const char *interface)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        FILE *p = ::popen((QByteArray("ip -o link show ") + interface).constData(), "r");
        if (!p)
            return false;
        char line[1024] = {};
        const bool read = std::fgets(line, sizeof line, p) != nullptr;
        ::pclose(p);
        if (read && std::strstr(line, " state UP "))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "%s did not come up within 20 s\n", interface);
    return false;
}

} // namespace

// Root only: a link deleted and made again under its name (a replugged adapter or tether)
// comes back with a new index and counters from 0; made again under its old index as well,
// it shows only its counters going down (a reset). Either way the sample after it gives
// rates of 0, as a first sample does, not a wrap of the 32-bit counters (gigabytes a second),
// and the sample after that measures again.
TEST(LiveSystem, ReplugAndResetOfAnInterfaceInAPrivateNetworkNamespace)
{
    struct Step {
        unsigned index = 0;
        quint64 sent = 0; // en2's counter at the sample
        double outBps = -1;
        std::optional<double> netOutBps;
    };
    QList<Step> steps;
    QString failure;
    const bool ran = test::inPrivateNetworkNamespace(
        {
            // No IPv6 in the namespace: its link-local chatter would move the counters.
            "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 2>/dev/null || true",
        },
        [&] {
            auto makeLink = [&](const QByteArray &index) {
                const QByteArray chosen = index.isEmpty() ? QByteArray() : " index " + index;
                if (!shell("ip link add en2" + chosen + " type veth peer name p2") || !shell("ip link set p2 up")
                    || !shell("ip link set en2 up") || !shell("ip addr add 198.51.100.2/24 dev en2")
                    || !waitUntilUp("en2"))
                    failure = QStringLiteral("could not make en2") + QString::fromLatin1(chosen);
            };
            double now = 100;
            SamplerSetup setup;
            setup.interfaces = std::make_shared<LinuxInterfaceTable>();
            setup.clock = [&] { return Date{now}; };
            Sampler sampler(setup);
            LinuxInterfaceTable table; // what the kernel counted, read beside the sampler
            auto sampleAfter = [&](int frames) {
                if (failure.isEmpty() && !test::sendFrames("en2", frames, 1000))
                    failure = QStringLiteral("could not send out of en2");
                now += 2;
                const MacStatus s = sampler.sample();
                Step step;
                step.index = ::if_nametoindex("en2");
                for (const InterfaceEntry &e : table.entries())
                    if (e.name == u"en2" && e.kind == InterfaceEntry::Kind::Link && e.counters)
                        step.sent = e.counters->sent;
                for (const NetInterface &n : *s.interfaces)
                    if (n.bsd == u"en2")
                        step.outBps = n.outBps;
                step.netOutBps = s.netOutBps;
                steps.append(step);
            };
            makeLink({});
            sampleAfter(20); // the first sample
            sampleAfter(10);
            shell("ip link del en2"); // replugged
            makeLink({});
            sampleAfter(3);
            sampleAfter(2);
            const QByteArray index = QByteArray::number(steps.last().index);
            shell("ip link del en2"); // reset, under the same index
            makeLink(index);
            sampleAfter(1);
            sampleAfter(4);
        });
    if (!ran)
        GTEST_SKIP() << "no private network namespace with veth links here (needs root)";
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(steps.size(), 6);

    EXPECT_EQ(steps[0].sent, 20000u);
    EXPECT_FALSE(steps[0].netOutBps);
    EXPECT_DOUBLE_EQ(steps[1].outBps, 5000);

    // Replugged: a new index, counters from 0.
    EXPECT_NE(steps[2].index, steps[1].index);
    EXPECT_EQ(steps[2].sent, 3000u);
    EXPECT_EQ(steps[2].outBps, 0);
    EXPECT_EQ(steps[2].netOutBps, 0.0);
    EXPECT_DOUBLE_EQ(steps[3].outBps, 1000);

    // Reset: the same index, the counters went down.
    EXPECT_EQ(steps[4].index, steps[3].index);
    EXPECT_EQ(steps[4].sent, 1000u);
    EXPECT_EQ(steps[4].outBps, 0);
    EXPECT_EQ(steps[4].netOutBps, 0.0);
    EXPECT_DOUBLE_EQ(steps[5].outBps, 2000);
}
