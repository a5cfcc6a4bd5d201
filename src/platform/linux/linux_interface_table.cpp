#include "platform/linux/linux_interface_table.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kest {

QList<InterfaceEntry> LinuxInterfaceTable::entries() const
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    QList<InterfaceEntry> out;
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_name || !a->ifa_addr)
            continue;
        InterfaceEntry e;
        e.name = QString::fromUtf8(a->ifa_name);
        switch (a->ifa_addr->sa_family) {
        case AF_INET: {
            char text[INET_ADDRSTRLEN] = {};
            const auto *in = reinterpret_cast<const sockaddr_in *>(a->ifa_addr);
            if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                continue;
            e.kind = InterfaceEntry::Kind::IPv4;
            e.ipv4 = QString::fromLatin1(text);
            break;
        }
        case AF_PACKET:
            e.kind = InterfaceEntry::Kind::Link;
            // The link statistics here are the kernel's 32-bit ones, so the counters wrap at 2^32.
            if (const auto *stats = static_cast<const rtnl_link_stats *>(a->ifa_data))
                e.counters = LinkCounters{stats->rx_bytes, stats->tx_bytes};
            break;
        default:
            break;
        }
        out.append(std::move(e));
    }
    freeifaddrs(list);
    return out;
}

} // namespace kest
