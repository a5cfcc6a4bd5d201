#include "fakes/fake_interface_table.h"
#include "platform/linux/route_dump.h"
#include "support/route_messages.h"
#include "sources/status/network_figures.h"
#include "sources/status/sampler.h"
#include "sources/status/fixture_tree.h"

#include <gtest/gtest.h>

using namespace kest;

namespace {

// A sampler over a fixture host with a scripted interface table and clock.
struct NetworkRig {
    std::shared_ptr<FakeInterfaceTable> table = std::make_shared<FakeInterfaceTable>();
    double now = 1000;
    Sampler sampler{setup()};

    SamplerSetup setup()
    {
        SamplerSetup s;
        s.roots.proc = test::fixture("host/proc");
        s.roots.sys = test::fixture("host/sys");
        s.roots.etc = test::fixture("host/etc");
        s.interfaces = table;
        s.clock = [this] { return Date{now}; };
        s.physicalMemory = [] { return 16.0 * 1073741824.0; };
        return s;
    }
};

QStringList names(const QList<NetInterface> &list)
{
    QStringList out;
    for (const NetInterface &n : list)
        out << n.bsd + u'=' + n.ip;
    return out;
}

} // namespace

TEST(SamplerNetwork, FirstSampleThenRates)
{
    NetworkRig rig;
    rig.table->addLink(QStringLiteral("en10"), 1000, 2000);
    rig.table->addAddress(QStringLiteral("en10"), QStringLiteral("192.0.2.10"));
    rig.table->addLink(QStringLiteral("en2"), 4294967000u, 500);
    rig.table->addAddress(QStringLiteral("en2"), QStringLiteral("198.51.100.2"));
    rig.table->addAddress(QStringLiteral("en2"), QStringLiteral("198.51.100.3")); // the last listed wins

    const MacStatus first = rig.sampler.sample();
    EXPECT_FALSE(first.netInBps);
    EXPECT_FALSE(first.netOutBps);
    ASSERT_TRUE(first.interfaces);
    EXPECT_EQ(names(*first.interfaces), (QStringList{"en2=198.51.100.3", "en10=192.0.2.10"}));
    for (const NetInterface &n : *first.interfaces) {
        EXPECT_EQ(n.inBps, 0);
        EXPECT_EQ(n.outBps, 0);
    }
    EXPECT_EQ(first.ip, QStringLiteral("198.51.100.3"));
    // en2 is wired hardware in the fixture's sysfs; en10 has no device behind it.
    EXPECT_EQ(first.interface, QStringLiteral("Ethernet"));
    EXPECT_EQ(first.interfaces->at(1).name, QStringLiteral("en10"));
    EXPECT_EQ(first.cpu, 0);
    EXPECT_EQ(first.cpuUser, 0.0);
    EXPECT_EQ(first.cpuSystem, 0.0);

    // Two seconds later en2's received counter has wrapped past 2^32.
    rig.now += 2;
    rig.table->setCounters(QStringLiteral("en2"), 200, 1500);
    rig.table->setCounters(QStringLiteral("en10"), 1000, 2000);
    const MacStatus second = rig.sampler.sample();
    ASSERT_TRUE(second.netInBps && second.netOutBps);
    EXPECT_DOUBLE_EQ(second.interfaces->at(0).inBps, 248);
    EXPECT_DOUBLE_EQ(second.interfaces->at(0).outBps, 500);
    EXPECT_DOUBLE_EQ(*second.netInBps, 248);
    EXPECT_DOUBLE_EQ(*second.netOutBps, 500);
}

// Where the kernel's link statistics hold only the 32-bit byte counters, one that wrapped
// since the previous sample still gives its true growth.
TEST(SamplerNetwork, KernelCountersWrapAt32Bits)
{
    struct DumpTable final : InterfaceTable {
        QByteArray links, addresses;
        QList<InterfaceEntry> entries() override { return interfaceEntriesFromDumps(links, addresses); }
    };
    auto table = std::make_shared<DumpTable>();
    table->addresses = test::address(2).ipv4(IFA_LOCAL, "192.0.2.7").bytes();
    double now = 50;
    SamplerSetup setup;
    setup.roots.sys = test::fixture("host/sys");
    setup.interfaces = table;
    setup.clock = [&] { return Date{now}; };
    Sampler sampler(setup);

    table->links = test::link(2, "en0").stats(4294967000u, 100).bytes();
    sampler.sample();
    table->links = test::link(2, "en0").stats(704, 4100).bytes();
    now += 2;
    const MacStatus s = sampler.sample();
    EXPECT_DOUBLE_EQ(*s.netInBps, 500);  // 1,000 bytes across the wrap over 2 s
    EXPECT_DOUBLE_EQ(*s.netOutBps, 2000);
}

TEST(SamplerNetwork, RateRules)
{
    struct Case {
        const char *what;
        double secondsLater;
        quint32 before, after;
        bool hadCounters;
        double rate;   // en0's received rate in the second sample
        bool totals;   // netInBps present in the second sample
    };
    const Case cases[] = {
        {"plain growth", 4, 1000, 5000, true, 1000, true},
        {"wrap at 2^32", 2, 4294967000u, 704, true, 500, true},
        {"no time passed", 0, 1000, 5000, true, 0, false},
        {"clock set back", -30, 1000, 5000, true, 0, false},
        {"no earlier counters", 2, 0, 5000, false, 0, true},
    };
    for (const Case &c : cases) {
        NetworkRig rig;
        rig.table->addAddress(QStringLiteral("en0"), QStringLiteral("10.1.2.3"));
        if (c.hadCounters)
            rig.table->addLink(QStringLiteral("en0"), c.before, 0);
        rig.sampler.sample();
        rig.now += c.secondsLater;
        if (c.hadCounters)
            rig.table->setCounters(QStringLiteral("en0"), c.after, 0);
        else
            rig.table->addLink(QStringLiteral("en0"), c.after, 0);
        const MacStatus s = rig.sampler.sample();
        ASSERT_EQ(s.interfaces->size(), 1) << c.what;
        EXPECT_DOUBLE_EQ(s.interfaces->at(0).inBps, c.rate) << c.what;
        EXPECT_EQ(s.netInBps.has_value(), c.totals) << c.what;
        EXPECT_EQ(rig.sampler.prevNetTime->seconds, rig.now) << c.what;
    }
}

// Readings of one link that cannot be compared give rates of 0, as at a first sample, while
// the totals stay; 64-bit counters never wrap, so one that went down was reset; on 32-bit
// counters more than 4 GiB between two samples reads low, never high.
TEST(SamplerNetwork, ComparableReadings)
{
    constexpr quint64 fourGiB = quint64(1) << 32;
    struct Case {
        const char *what;
        bool wide;     // 64-bit statistics
        quint64 before, after;
        bool remade;   // the link deleted and made again in between: a new index
        double secondsLater;
        double rate;   // en0's received rate in the second sample
        bool totals;   // netInBps present in the second sample
    };
    const Case cases[] = {
        {"64-bit growth past 2^32", true, 4294967000u, 4294967000u + fourGiB + 1000, false, 2, (fourGiB + 1000) / 2.0, true},
        {"64-bit counter reset", true, 28000000, 1000, false, 2, 0, true},
        {"link made again", true, 28000000, 5000, true, 2, 0, true},
        {"link made again, counted past its old reading", true, 1000, 9000, true, 2, 0, true},
        {"32-bit link made again", false, 28000000, 5000, true, 2, 0, true},
        {"32-bit wrap", false, 4294967000u, 704, false, 2, 500, true},
        {"over 4 GiB on 32-bit counters", false, 1000, 1000 + fourGiB + 3000, false, 10, 300, true},
        {"a gap as long as sampling allows", true, 1000, 5000, false, longestSampleGap, 400, true},
        {"a longer gap: sampling had stopped", true, 1000, 5000, false, longestSampleGap + 1, 0, false},
    };
    for (const Case &c : cases) {
        NetworkRig rig;
        rig.table->addAddress(QStringLiteral("en0"), QStringLiteral("10.1.2.3"));
        if (c.wide)
            rig.table->addWideLink(QStringLiteral("en0"), c.before, c.before);
        else
            rig.table->addLink(QStringLiteral("en0"), quint32(c.before), quint32(c.before));
        rig.sampler.sample();
        rig.now += c.secondsLater;
        if (c.remade)
            rig.table->remake(QStringLiteral("en0"), 7);
        rig.table->setCounters(QStringLiteral("en0"), c.after, c.after);
        const MacStatus s = rig.sampler.sample();
        ASSERT_EQ(s.interfaces->size(), 1) << c.what;
        EXPECT_DOUBLE_EQ(s.interfaces->at(0).inBps, c.rate) << c.what;
        EXPECT_DOUBLE_EQ(s.interfaces->at(0).outBps, c.rate) << c.what;
        EXPECT_EQ(s.netInBps.has_value(), c.totals) << c.what;
        if (c.totals)
            EXPECT_DOUBLE_EQ(*s.netInBps, c.rate) << c.what;

        // The sample after it measures from it.
        rig.now += 2;
        rig.table->setCounters(QStringLiteral("en0"), c.after + 600, c.after + 600);
        const MacStatus next = rig.sampler.sample();
        EXPECT_DOUBLE_EQ(next.interfaces->at(0).inBps, 300) << c.what;
        EXPECT_DOUBLE_EQ(*next.netInBps, 300) << c.what;
    }
}

// Sampling stops while no tablet is linked; the first sample when it resumes starts again,
// as a first sample does, instead of showing the average over the pause.
TEST(SamplerNetwork, ResumedSamplingStartsTheBaselineAgain)
{
    NetworkRig rig;
    rig.table->addAddress(QStringLiteral("en0"), QStringLiteral("10.1.2.3"));
    rig.table->addWideLink(QStringLiteral("en0"), 1000, 1000);
    rig.sampler.sample();
    rig.now += 2;
    rig.table->setCounters(QStringLiteral("en0"), 3000, 1000);
    EXPECT_DOUBLE_EQ(*rig.sampler.sample().netInBps, 1000);

    rig.now += 600; // no tablet for ten minutes
    rig.table->setCounters(QStringLiteral("en0"), 60003000, 1000);
    const MacStatus resumed = rig.sampler.sample();
    EXPECT_FALSE(resumed.netInBps);
    EXPECT_FALSE(resumed.netOutBps);
    EXPECT_EQ(resumed.interfaces->at(0).inBps, 0);

    rig.now += 2;
    rig.table->setCounters(QStringLiteral("en0"), 60005000, 1000);
    EXPECT_DOUBLE_EQ(*rig.sampler.sample().netInBps, 1000);
}

TEST(SamplerNetwork, WhichInterfacesAreListed)
{
    NetworkRig rig;
    const QString linkLocalOnly = QStringLiteral("en3");
    rig.table->addLink(linkLocalOnly, 10, 10);
    rig.table->addAddress(linkLocalOnly, QStringLiteral("169.254.7.7"));
    rig.table->addAddress(QStringLiteral("eth1"), QStringLiteral("169.254.1.1"));
    rig.table->addAddress(QStringLiteral("eth1"), QStringLiteral("172.16.0.9"));
    rig.table->addAddress(QStringLiteral("wlp1s0"), QStringLiteral("192.168.0.7"));
    rig.table->addLink(QStringLiteral("wlp1s0"), 1, 1);
    for (const char *other : {"lo", "docker0", "veth12ab", "tun0", "ifb0", "wg0"}) {
        rig.table->addAddress(QString::fromLatin1(other), QStringLiteral("10.9.9.9"));
        rig.table->addLink(QString::fromLatin1(other), 5, 5);
    }
    rig.table->list.append({QStringLiteral("en5"), InterfaceEntry::Kind::Other, {}, std::nullopt}); // IPv6

    const MacStatus s = rig.sampler.sample();
    EXPECT_EQ(names(*s.interfaces), (QStringList{"eth1=172.16.0.9", "wlp1s0=192.168.0.7"}));
    EXPECT_EQ(s.interfaces->at(1).name, QStringLiteral("Wi-Fi"));
    // The link-local interface is not listed, but its counters are the next sample's baseline;
    // interfaces outside the wired and wireless families are not remembered at all.
    QSet<QString> remembered;
    for (const LinkKey &link : rig.sampler.prevNet.keys())
        remembered.insert(link.name);
    EXPECT_EQ(remembered, (QSet<QString>{"en3", "wlp1s0"}));
}

TEST(SamplerNetwork, NothingQualifies)
{
    NetworkRig rig;
    rig.table->addAddress(QStringLiteral("lo"), QStringLiteral("127.0.0.1"));
    rig.table->addLink(QStringLiteral("lo"), 1, 1);
    rig.sampler.sample();
    rig.now += 2;
    const MacStatus s = rig.sampler.sample();
    ASSERT_TRUE(s.interfaces);
    EXPECT_TRUE(s.interfaces->isEmpty());
    EXPECT_FALSE(s.ip);
    EXPECT_FALSE(s.interface);
    EXPECT_EQ(s.netInBps, 0.0);
    EXPECT_EQ(s.netOutBps, 0.0);
}

TEST(SamplerNetwork, UnreadableTableKeepsTheBaseline)
{
    NetworkRig rig;
    rig.table->addAddress(QStringLiteral("en0"), QStringLiteral("10.0.0.2"));
    rig.table->addLink(QStringLiteral("en0"), 100, 100);
    rig.sampler.sample();
    const auto saved = rig.table->list;

    rig.table->list.clear();
    rig.now += 2;
    const MacStatus failed = rig.sampler.sample();
    EXPECT_TRUE(failed.interfaces && failed.interfaces->isEmpty());
    EXPECT_FALSE(failed.netInBps);
    EXPECT_EQ(rig.sampler.prevNetTime->seconds, 1000);
    EXPECT_EQ(rig.sampler.prevNet.value(LinkKey{QStringLiteral("en0"), 0}).received, 100u);

    // The next good read measures against the sample before the failure.
    rig.table->list = saved;
    rig.table->setCounters(QStringLiteral("en0"), 500, 100);
    rig.now += 2;
    const MacStatus s = rig.sampler.sample();
    EXPECT_DOUBLE_EQ(*s.netInBps, 100); // 400 bytes over 4 s
}

TEST(SamplerNetwork, DisplayNamesAreLookedUpOnce)
{
    test::FixtureCopy host("host");
    auto table = std::make_shared<FakeInterfaceTable>();
    table->addAddress(QStringLiteral("en10"), QStringLiteral("10.0.0.1"));
    SamplerSetup setup;
    setup.roots.sys = host.path() + QStringLiteral("/sys");
    setup.interfaces = table;
    Sampler sampler(setup);
    EXPECT_EQ(sampler.sample().interface, QStringLiteral("en10"));
    // A name, once found, is kept for the life of the process, fallback included.
    host.write(QStringLiteral("sys/class/net/en10/wireless/link"), "0\n");
    EXPECT_EQ(sampler.sample().interface, QStringLiteral("en10"));
    EXPECT_EQ(Sampler(setup).sample().interface, QStringLiteral("Wi-Fi"));
}
