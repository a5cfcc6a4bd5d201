#pragma once

#include "platform/interface_table.h"

namespace kest {

// getifaddrs: IPv4 addresses from AF_INET entries, byte counters from the link statistics
// that AF_PACKET entries carry.
class LinuxInterfaceTable final : public InterfaceTable {
public:
    QList<InterfaceEntry> entries() const override;
};

} // namespace kest
