#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// The kernel's received and sent byte counters of one network interface.
struct LinkCounters {
    quint64 received = 0;
    quint64 sent = 0;
    // From the kernel's 64-bit statistics, which only a reset of the link takes back down.
    // Otherwise from the 32-bit ones, which also wrap at 2^32.
    bool wide = false;
};

// One entry of the kernel's interface-address list.
struct InterfaceEntry {
    enum class Kind { IPv4, Link, Other };
    QString name;
    Kind kind = Kind::Other;
    QString ipv4;                        // numeric dotted form, IPv4 entries only
    std::optional<LinkCounters> counters; // link entries that carry statistics
    int index = 0; // link entries: the kernel's interface index; a link made again gets a new one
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
