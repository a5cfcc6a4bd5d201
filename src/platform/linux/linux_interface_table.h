#pragma once

#include "platform/interface_table.h"
#include "platform/linux/route_socket.h"

namespace kest {

// The kernel's interface list through one routing socket kept open: a dump of the links
// (with their statistics) and one of the IPv4 addresses at each call. The socket
// belongs to the network namespace of the thread that first asks.
class LinuxInterfaceTable final : public InterfaceTable {
public:
    QList<InterfaceEntry> entries() override;

    // The routing socket held open, -1 when none is (for tests).
    int socketDescriptor() const { return m_socket.descriptor(); }

private:
    RouteSocket m_socket;
};

} // namespace kest
