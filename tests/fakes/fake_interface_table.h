#pragma once

#include "platform/interface_table.h"

namespace kest {

// Hands out whatever list the test put in, entry by entry, as the kernel would.
class FakeInterfaceTable final : public InterfaceTable {
public:
    QList<InterfaceEntry> list;

    QList<InterfaceEntry> entries() override { return list; }

    void addAddress(const QString &name, const QString &ipv4)
    {
        list.append({name, InterfaceEntry::Kind::IPv4, ipv4, std::nullopt});
    }
    void addLink(const QString &name, quint32 received, quint32 sent)
    {
        list.append({name, InterfaceEntry::Kind::Link, {}, LinkCounters{received, sent}});
    }
    // Moves an interface's counters on, as traffic would.
    void setCounters(const QString &name, quint32 received, quint32 sent)
    {
        for (InterfaceEntry &e : list)
            if (e.name == name && e.kind == InterfaceEntry::Kind::Link)
                e.counters = LinkCounters{received, sent};
    }
};

} // namespace kest
