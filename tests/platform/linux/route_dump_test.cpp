#include "platform/linux/route_dump.h"

#include "support/route_messages.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace kest;
using test::address;
using test::link;

namespace {

QStringList dumpLines(const QList<InterfaceEntry> &entries)
{
    QStringList out;
    for (const InterfaceEntry &e : entries) {
        QString line = e.name;
        if (e.kind == InterfaceEntry::Kind::IPv4)
            line += u' ' + e.ipv4;
        if (e.counters)
            line += QStringLiteral(" %1/%2").arg(e.counters->received).arg(e.counters->sent);
        out << line;
    }
    return out;
}

} // namespace

// The list the C library's interface-address list gives: links in the kernel's order with
// their byte counters, then each IPv4 address under its label, else its link's name.
TEST(RouteDump, LinksThenAddressesAsTheInterfaceListHasThem)
{
    ifaddrmsg ipv6{};
    ipv6.ifa_family = AF_INET6;
    ipv6.ifa_index = 2;
    const QByteArray links = link(1, "lo").stats(5000, 5000).bytes()
        + link(2, "eth0").stats(4294967000u, 12).bytes() // the counters are the 32-bit ones
        + link(3, "wg0").bytes()                          // no statistics
        + test::RouteMessage(NLMSG_DONE, ifinfomsg{}).bytes();
    const QByteArray addresses = address(1).ipv4(IFA_ADDRESS, "127.0.0.1").ipv4(IFA_LOCAL, "127.0.0.1").text(IFA_LABEL, "lo").bytes()
        + address(2).ipv4(IFA_LOCAL, "192.0.2.7").bytes()                               // named by its link
        + address(2).ipv4(IFA_LOCAL, "192.0.2.8").text(IFA_LABEL, "eth0:1").bytes()     // an alias label
        + address(3).ipv4(IFA_ADDRESS, "10.9.0.2").ipv4(IFA_LOCAL, "10.9.0.1").bytes() // this end, not the peer
        + address(3).ipv4(IFA_ADDRESS, "10.8.0.1").bytes()                              // only the plain address
        + address(9).ipv4(IFA_LOCAL, "203.0.113.1").bytes()                            // no such link, no label
        + address(2).text(IFA_LABEL, "eth0").bytes()                                    // no address at all
        + test::RouteMessage(RTM_NEWADDR, ipv6).bytes();
    EXPECT_EQ(dumpLines(interfaceEntriesFromDumps(links, addresses)),
              (QStringList{"lo 5000/5000", "eth0 4294967000/12", "wg0", "lo 127.0.0.1", "eth0 192.0.2.7",
                           "eth0:1 192.0.2.8", "wg0 10.9.0.1", "wg0 10.8.0.1"}));
}

// The kernel gives each link's counters twice: 64 bits wide, and cut to 32 bits. The wide ones
// are taken wherever they are, with the link's index.
TEST(RouteDump, SixtyFourBitCountersWhereGivenAndTheLinkIndex)
{
    const QByteArray links = link(4, "en0").stats64(4294967296u + 704, 12).stats(704, 12).bytes()
        + link(5, "en1").stats(5, 6).stats64(5000000000u, 6).bytes()
        + link(9, "en2").stats(4294967000u, 8).bytes();
    const QList<InterfaceEntry> entries = interfaceEntriesFromDumps(links, {});
    ASSERT_EQ(entries.size(), 3);
    struct Expected {
        int index;
        quint64 received, sent;
        bool wide;
    };
    const Expected expected[] = {{4, 4294967296u + 704, 12, true}, {5, 5000000000u, 6, true}, {9, 4294967000u, 8, false}};
    for (int i = 0; i < 3; ++i) {
        const InterfaceEntry &e = entries[i];
        ASSERT_TRUE(e.counters) << i;
        EXPECT_EQ(e.index, expected[i].index) << i;
        EXPECT_EQ(e.counters->received, expected[i].received) << i;
        EXPECT_EQ(e.counters->sent, expected[i].sent) << i;
        EXPECT_EQ(e.counters->wide, expected[i].wide) << i;
    }
}

// What the socket hands over is the kernel's, but a reader of lengths must still stay inside
// the bytes it has.
TEST(RouteDump, LengthsThatOverrunEndTheWalk)
{
    const QByteArray good = link(1, "en0").stats(1, 2).bytes();
    struct Case {
        const char *what;
        QByteArray links;
        QStringList entries;
    };
    QByteArray overlong = link(2, "en1").bytes();
    overlong[0] = char(0xff); // claims more bytes than follow
    QByteArray attributeOverrun = link(3, "en2").stats(3, 4).bytes();
    // The statistics attribute, last in the message, claims to run past the message's end.
    const qsizetype statsAt = attributeOverrun.size() - qsizetype(RTA_ALIGN(RTA_LENGTH(sizeof(rtnl_link_stats))));
    attributeOverrun[statsAt] = char(0xf0);
    attributeOverrun[statsAt + 1] = char(0x0f);
    const Case cases[] = {
        {"a message longer than the dump", good + overlong, {"en0 1/2"}},
        {"an attribute longer than its message", good + attributeOverrun, {"en0 1/2", "en2"}},
        {"a tail shorter than a header", good + QByteArray(7, '\x01'), {"en0 1/2"}},
        {"a message shorter than its header", QByteArray(16, '\0') + good, {}},
        {"nothing", QByteArray(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dumpLines(interfaceEntriesFromDumps(c.links, {})), c.entries) << c.what;
}
