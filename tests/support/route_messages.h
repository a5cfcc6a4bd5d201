/*
 * Builds rtnetlink messages in memory, so parsers can be tested without a kernel dump. A message
 * starts from a fixed struct, collects attributes through chained calls, and gets its netlink
 * header only in bytes(), when the length is known. Everything keeps to 4-byte alignment, which
 * readers rely on to step from one part to the next.
 */
#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <cstring>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>

namespace kest::test {

// Routing messages as the kernel writes them into a dump, for the readers of such dumps.
class RouteMessage {
public:
    // The struct is copied byte for byte, so it must be a plain kernel struct such as ifinfomsg.
    template<class Fixed>
    RouteMessage(quint16 type, const Fixed &fixed) : type_(type)
    {
        body_.append(reinterpret_cast<const char *>(&fixed), sizeof fixed);
        pad(body_);
    }

    RouteMessage &attribute(quint16 kind, const QByteArray &data)
    {
        // The length counts the 4-byte header and the data but not the padding: "eth0" with its
        // terminating zero gives 9, while the body grows by 12.
        rtattr header{quint16(RTA_LENGTH(data.size())), kind};
        body_.append(reinterpret_cast<const char *>(&header), sizeof header);
        body_.append(data);
        pad(body_);
        return *this;
    }
    RouteMessage &text(quint16 kind, const char *value) { return attribute(kind, QByteArray(value, qstrlen(value) + 1)); }
    RouteMessage &ipv4(quint16 kind, const char *dotted)
    {
        in_addr a{};
        ::inet_pton(AF_INET, dotted, &a);
        return attribute(kind, QByteArray(reinterpret_cast<const char *>(&a), sizeof a));
    }
    RouteMessage &stats(quint32 received, quint32 sent)
    {
        rtnl_link_stats s{};
        s.rx_bytes = received;
        s.tx_bytes = sent;
        s.rx_packets = 7; // beside the byte counters, so a reader that takes the wrong field shows
        s.tx_packets = 9;
        return attribute(IFLA_STATS, QByteArray(reinterpret_cast<const char *>(&s), sizeof s));
    }

    RouteMessage &stats64(quint64 received, quint64 sent)
    {
        rtnl_link_stats64 s{};
        s.rx_bytes = received;
        s.tx_bytes = sent;
        s.rx_packets = 7;
        s.tx_packets = 9;
        return attribute(IFLA_STATS64, QByteArray(reinterpret_cast<const char *>(&s), sizeof s));
    }

    // The whole message, padded to the boundary the next one starts at.
    QByteArray bytes() const
    {
        nlmsghdr header{};
        // The body already includes its padding. For link(2, "eth0") this is 16 + 16 + 12 = 44.
        header.nlmsg_len = quint32(NLMSG_HDRLEN + body_.size());
        header.nlmsg_type = type_;
        // Marks one part of a multipart dump; the closing NLMSG_DONE is left to the caller.
        header.nlmsg_flags = NLM_F_MULTI;
        QByteArray out(reinterpret_cast<const char *>(&header), sizeof header);
        out.append(body_);
        return out;
    }

private:
    // Adds 0 to 3 zero bytes: a size of 9 grows to 12, and 12 stays as it is.
    static void pad(QByteArray &b) { b.append(QByteArray(qsizetype(NLMSG_ALIGN(b.size())) - b.size(), '\0')); }

    quint16 type_;
    QByteArray body_;
};

inline RouteMessage link(int index, const char *name)
{
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    info.ifi_index = index;
    return RouteMessage(RTM_NEWLINK, info).text(IFLA_IFNAME, name);
}

// Holds no address yet, only the /24 prefix and the interface; callers add the address with
// ipv4().
inline RouteMessage address(int linkIndex)
{
    ifaddrmsg info{};
    info.ifa_family = AF_INET;
    info.ifa_prefixlen = 24;
    info.ifa_index = quint32(linkIndex);
    return RouteMessage(RTM_NEWADDR, info);
}

} // namespace kest::test
