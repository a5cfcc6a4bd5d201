// The interface table against this machine's kernel, in a network namespace of a thread of
// this test's own (root only): no packet leaves it.
#include "platform/linux/linux_interface_table.h"
#include "support/private_netns.h"
#include "support/raw_frames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kest;

namespace {

QStringList tableLines(const QList<InterfaceEntry> &entries)
{
    QStringList out;
    for (const InterfaceEntry &e : entries) {
        if (e.kind == InterfaceEntry::Kind::Other)
            continue;
        QString line = e.name + (e.kind == InterfaceEntry::Kind::IPv4 ? u' ' + e.ipv4 : QString());
        if (e.counters)
            line += QStringLiteral(" %1/%2").arg(e.counters->received).arg(e.counters->sent);
        out << line;
    }
    return out;
}

// The same list through the C library, as the table read it before it kept its socket.
QList<InterfaceEntry> libcEntries()
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    QList<InterfaceEntry> out;
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_name || !a->ifa_addr)
            continue;
        InterfaceEntry e;
        e.name = QString::fromUtf8(a->ifa_name);
        if (a->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr, text, sizeof text);
            e.kind = InterfaceEntry::Kind::IPv4;
            e.ipv4 = QString::fromLatin1(text);
        } else if (a->ifa_addr->sa_family == AF_PACKET) {
            e.kind = InterfaceEntry::Kind::Link;
            if (const auto *stats = static_cast<const rtnl_link_stats *>(a->ifa_data))
                e.counters = LinkCounters{stats->rx_bytes, stats->tx_bytes};
        }
        out.append(e);
    }
    ::freeifaddrs(list);
    return out;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

} // namespace

// Two dumps over one routing socket held open give what the C library's list gives, and the
// byte counters move by exactly the bytes that went through.
TEST(LinuxInterfaceTable, KeptSocketListsWhatTheLibraryListsWithExactCounters)
{
    QStringList ours, theirs, afterTraffic, theirsAfterTraffic;
    int socketBefore = -1, socketAfter = -1, descriptorsGrew = -1;
    bool sent = false;
    // No IPv6 in the namespace: its link-local chatter would move the counters.
    const bool ran = test::inPrivateNetworkNamespace(
        {
            "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 2>/dev/null || true",
            "ip link set lo up",
            "ip link add en2 type veth peer name en10",
            "ip link set en2 up",
            "ip link set en10 up",
            "ip addr add 198.51.100.2/24 dev en2",
            "ip addr add 198.51.100.9/24 dev en2 label en2:1",
            "ip addr add 192.0.2.10/24 dev en10",
        },
        [&] {
            LinuxInterfaceTable table; // its socket belongs to this thread's namespace
            ours = tableLines(table.entries());
            socketBefore = table.socketDescriptor();
            theirs = tableLines(libcEntries());
            const int descriptors = openDescriptors();
            for (int i = 0; i < 5; ++i)
                table.entries();
            descriptorsGrew = openDescriptors() - descriptors;
            sent = test::sendFrames("en2", 3, 1000);
            afterTraffic = tableLines(table.entries());
            socketAfter = table.socketDescriptor();
            theirsAfterTraffic = tableLines(libcEntries());
        });
    if (!ran || !sent)
        GTEST_SKIP() << "no private network namespace with veth links here (needs root)";

    EXPECT_EQ(ours, theirs);
    EXPECT_TRUE(ours.contains(QStringLiteral("en2:1 198.51.100.9"))) << ours.join(u'|').toStdString();
    EXPECT_GE(socketBefore, 0);
    EXPECT_EQ(socketAfter, socketBefore);
    EXPECT_EQ(descriptorsGrew, 0);
    EXPECT_EQ(afterTraffic, theirsAfterTraffic);
    EXPECT_TRUE(afterTraffic.contains(QStringLiteral("en2 0/3000"))) << afterTraffic.join(u'|').toStdString();
    EXPECT_TRUE(afterTraffic.contains(QStringLiteral("en10 3000/0"))) << afterTraffic.join(u'|').toStdString();
}
