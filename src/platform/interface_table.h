#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// The kernel's 32-bit received and sent byte counters of one network interface.
struct LinkCounters {
    quint32 received = 0;
    quint32 sent = 0;
};

// One entry of the kernel's interface-address list.
struct InterfaceEntry {
    enum class Kind { IPv4, Link, Other };
    QString name;
    Kind kind = Kind::Other;
    QString ipv4;                        // numeric dotted form, IPv4 entries only
    std::optional<LinkCounters> counters; // link entries that carry statistics
};

// The interface-address list, read afresh at each call; one thread at a time.
class InterfaceTable {
public:
    virtual ~InterfaceTable() = default;
    // Entries in the kernel's order (an interface appears once per address it holds);
    // empty when the list cannot be read.
    virtual QList<InterfaceEntry> entries() = 0;
};

} // namespace kest
