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
    // A link with only the 32-bit statistics.
    void addLink(const QString &name, quint32 received, quint32 sent)
    {
        list.append({name, InterfaceEntry::Kind::Link, {}, LinkCounters{received, sent, false}});
    }
    // A link with the 64-bit statistics.
    void addWideLink(const QString &name, quint64 received, quint64 sent, int index = 1)
    {
        list.append({name, InterfaceEntry::Kind::Link, {}, LinkCounters{received, sent, true}, index});
    }
    // Moves an interface's counters on, as traffic would (32-bit ones cut to 32 bits).
    void setCounters(const QString &name, quint64 received, quint64 sent)
    {
        if (InterfaceEntry *e = link(name)) {
            const bool wide = e->counters && e->counters->wide;
            e->counters = wide ? LinkCounters{received, sent, true} : LinkCounters{quint32(received), quint32(sent), false};
        }
    }
    // The link deleted and made again under the same name: a new index, counters from 0.
    void remake(const QString &name, int index)
    {
        if (InterfaceEntry *e = link(name)) {
            e->index = index;
            e->counters = LinkCounters{0, 0, e->counters && e->counters->wide};
        }
    }

private:
    InterfaceEntry *link(const QString &name)
    {
        for (InterfaceEntry &e : list)
            if (e.name == name && e.kind == InterfaceEntry::Kind::Link)
                return &e;
        return nullptr;
    }
};

} // namespace kest
