/*
 * Turns two raw rtnetlink dumps, one of links and one of addresses, into a flat list of interface
 * entries. forEachMessage() walks the messages of a dump and forEachAttribute() the attributes of
 * one message; both check lengths before passing pointers on. The links come first because their
 * names, kept by index, serve addresses that carry no label. An interface can therefore appear
 * several times: once as a link with its counters and once for each IPv4 address.
 */
#include "platform/linux/route_dump.h"

#include <QHash>

#include <arpa/inet.h>
#include <cstring>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>

namespace kest {

namespace {

// One message's fixed header (ifinfomsg, ifaddrmsg) and the attributes after it.
struct RouteMessage {
    // Both pointers lead into the dump itself, so they hold only while its bytes stay unchanged.
    const char *fixed = nullptr;
    const char *attributes = nullptr;
    qsizetype attributesSize = 0;
};

// Calls visit(type, RouteMessage) for each whole message of the dump whose fixed part fits.
template<class Visit>
void forEachMessage(const QByteArray &dump, qsizetype fixedSize, Visit visit)
{
    qsizetype at = 0;
    // The subtraction is signed on purpose: aligning the last message can carry the position past
    // the end. A 45-byte dump with one message moves it to 48, and the remaining -3 ends the loop.
    while (dump.size() - at >= qsizetype(sizeof(nlmsghdr))) {
        nlmsghdr header;
        // Copied out because the byte array promises no alignment for the struct.
        std::memcpy(&header, dump.constData() + at, sizeof header);
        const qsizetype length = header.nlmsg_len;
        // A length below the header's size could stop the walk from advancing, and one beyond the
        // rest means a cut-off message; nothing after either can be located.
        if (length < qsizetype(sizeof header) || length > dump.size() - at)
            return;
        const qsizetype fixedAt = NLMSG_HDRLEN;
        // A message too short for its fixed part is passed over, and the walk goes on.
        if (length >= fixedAt + fixedSize) {
            const qsizetype attributesAt = fixedAt + qsizetype(NLMSG_ALIGN(fixedSize));
            RouteMessage m;
            m.fixed = dump.constData() + at + fixedAt;
            m.attributes = dump.constData() + at + attributesAt;
            m.attributesSize = std::max<qsizetype>(0, length - attributesAt);
            visit(header.nlmsg_type, m);
        }
        at += qsizetype(NLMSG_ALIGN(length));
    }
}

// Calls visit(type, data, size) for each attribute that lies wholly inside the message.
template<class Visit>
void forEachAttribute(const RouteMessage &m, Visit visit)
{
    qsizetype at = 0;
    while (m.attributesSize - at >= qsizetype(sizeof(rtattr))) {
        rtattr attribute;
        std::memcpy(&attribute, m.attributes + at, sizeof attribute);
        const qsizetype length = attribute.rta_len;
        // The same rule as for messages: a bad length ends this message's attributes, while those
        // already visited stay in use.
        if (length < qsizetype(sizeof attribute) || length > m.attributesSize - at)
            return;
        visit(attribute.rta_type, m.attributes + at + RTA_LENGTH(0), length - qsizetype(RTA_LENGTH(0)));
        at += qsizetype(RTA_ALIGN(length));
    }
}

// A name attribute: text up to its terminating NUL (or its end).
QString nameFrom(const char *data, qsizetype size)
{
    // Bounded by the attribute's size, since the terminating NUL may be missing.
    return QString::fromUtf8(data, qsizetype(::strnlen(data, size_t(size))));
}

} // namespace

QList<InterfaceEntry> interfaceEntriesFromDumps(const QByteArray &links, const QByteArray &addresses)
{
    QList<InterfaceEntry> out;
    QHash<int, QString> linkNames;
    forEachMessage(links, sizeof(ifinfomsg), [&](quint16 type, const RouteMessage &m) {
        if (type != RTM_NEWLINK)
            return;
        ifinfomsg info;
        std::memcpy(&info, m.fixed, sizeof info);
        InterfaceEntry e;
        e.kind = InterfaceEntry::Kind::Link;
        e.index = info.ifi_index;
        // Kept apart because a message can carry both sets in either order; the 64-bit one wins
        // below.
        std::optional<LinkCounters> narrow, wide;
        forEachAttribute(m, [&](quint16 attribute, const char *data, qsizetype size) {
            if (attribute == IFLA_IFNAME) {
                e.name = nameFrom(data, size);
            } else if (attribute == IFLA_STATS64 && size >= qsizetype(sizeof(rtnl_link_stats64))) {
                rtnl_link_stats64 stats;
                std::memcpy(&stats, data, sizeof stats);
                wide = LinkCounters{stats.rx_bytes, stats.tx_bytes, true};
            } else if (attribute == IFLA_STATS && size >= qsizetype(sizeof(rtnl_link_stats))) {
                // The same counters cut to 32 bits: they wrap at 2^32.
                rtnl_link_stats stats;
                std::memcpy(&stats, data, sizeof stats);
                narrow = LinkCounters{stats.rx_bytes, stats.tx_bytes, false};
            }
        });
        e.counters = wide ? wide : narrow;
        // A link without a name is left out, and its index stays unknown to the address pass.
        if (e.name.isEmpty())
            return;
        linkNames.insert(info.ifi_index, e.name);
        out.append(std::move(e));
    });
    forEachMessage(addresses, sizeof(ifaddrmsg), [&](quint16 type, const RouteMessage &m) {
        if (type != RTM_NEWADDR)
            return;
        ifaddrmsg info;
        std::memcpy(&info, m.fixed, sizeof info);
        // The copies into in_addr below fit IPv4 only, so other families are left out.
        if (info.ifa_family != AF_INET)
            return;
        QString label;
        std::optional<in_addr> local, address;
        forEachAttribute(m, [&](quint16 attribute, const char *data, qsizetype size) {
            if (attribute == IFA_LABEL) {
                label = nameFrom(data, size);
            } else if ((attribute == IFA_LOCAL || attribute == IFA_ADDRESS) && size >= qsizetype(sizeof(in_addr))) {
                in_addr a;
                std::memcpy(&a, data, sizeof a);
                (attribute == IFA_LOCAL ? local : address) = a;
            }
        });
        // The local address is this end's; the plain address is the peer's on a point-to-point link.
        const std::optional<in_addr> own = local ? local : address;
        // A label can differ from the link's name, as eth0:1 does on eth0. With no label and an
        // unknown index the name is empty and the address is dropped.
        const QString name = label.isEmpty() ? linkNames.value(int(info.ifa_index)) : label;
        char text[INET_ADDRSTRLEN] = {};
        if (!own || name.isEmpty() || !::inet_ntop(AF_INET, &*own, text, sizeof text))
            return;
        out.append({name, InterfaceEntry::Kind::IPv4, QString::fromLatin1(text), std::nullopt});
    });
    return out;
}

} // namespace kest
