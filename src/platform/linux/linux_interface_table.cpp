/*
 * Reads the links first and then the IPv4 addresses as two kernel dumps and merges them; if either
 * dump fails, the whole list comes back empty.
 */
#include "platform/linux/linux_interface_table.h"

#include "platform/linux/route_dump.h"

#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace kest {

QList<InterfaceEntry> LinuxInterfaceTable::entries()
{
    const std::optional<QByteArray> links = m_socket.dump(RTM_GETLINK, AF_UNSPEC);
    if (!links)
        return {};
    const std::optional<QByteArray> addresses = m_socket.dump(RTM_GETADDR, AF_INET);
    if (!addresses)
        return {};
    return interfaceEntriesFromDumps(*links, *addresses);
}

} // namespace kest
