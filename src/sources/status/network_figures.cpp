/*
 * Works out the traffic rate of each interface with a usable address, and their totals, from two
 * readings of the link counters. One pass over the entries collects addresses and counters; the
 * names are then sorted and matched with the earlier counters. No state is kept here: the caller
 * passes the returned baseline to the next call, which measures against it.
 */
#include "sources/status/network_figures.h"

#include "sources/status/natural_order.h"

#include <algorithm>

namespace kest {

namespace {

struct Traffic {
    quint64 received = 0;
    quint64 sent = 0;
};

// Bytes moved between two readings of one link, or nothing when a 64-bit counter went down:
// the link was reset, and the reading after it is a first one.
std::optional<Traffic> trafficBetween(const LinkCounters &before, const LinkCounters &after)
{
    // Unless both readings are 64-bit, only the low 32 bits are compared.
    if (before.wide && after.wide) {
        if (after.received < before.received || after.sent < before.sent)
            return std::nullopt;
        return Traffic{after.received - before.received, after.sent - before.sent};
    }
    // Unsigned 32-bit subtraction: one wrap of the counter still gives the true growth.
    return Traffic{quint32(after.received - before.received), quint32(after.sent - before.sent)};
}

} // namespace

bool isCountedInterface(QStringView name)
{
    // Prefixes decide: wlan0 and wlp3s0 count, lo and docker0 do not.
    return name.startsWith(u"en") || name.startsWith(u"eth") || name.startsWith(u"wl");
}

NetworkSample measureNetwork(const QList<InterfaceEntry> &entries, const NetworkBaseline &previous, Date now,
                             const std::function<QString(const QString &bsd)> &displayName)
{
    NetworkSample out;
    if (entries.isEmpty())
        return out;

    QList<QString> names; // interfaces with a usable address, first-seen order
    QHash<QString, QString> addresses;
    QHash<QString, int> linkIndex;
    NetworkBaseline next;
    for (const InterfaceEntry &e : entries) {
        if (!isCountedInterface(e.name))
            continue;
        if (e.kind == InterfaceEntry::Kind::IPv4) {
            // Self-assigned link-local addresses reach nothing beyond the cable.
            if (e.ipv4.isEmpty() || e.ipv4.startsWith(u"169.254"))
                continue;
            // An interface with several addresses is listed once, and the last address replaces
            // the earlier ones.
            if (!addresses.contains(e.name))
                names.append(e.name);
            addresses.insert(e.name, e.ipv4);
        } else if (e.kind == InterfaceEntry::Kind::Link && e.counters) {
            // Stored even for a link without an address, so one that gains an address later has
            // something to compare with. The index is part of the key because an interface can be
            // created anew under an old name.
            next.counters.insert(LinkKey{e.name, e.index}, *e.counters);
            linkIndex.insert(e.name, e.index);
        }
    }

    const double elapsed = previous.time ? now.seconds - previous.time->seconds : 0;
    // False at a first reading, after a clock set back, and after too long a gap. Addresses are
    // still reported then, without totals.
    const bool measured = elapsed > 0 && elapsed <= longestSampleGap;
    // Stable, so names that compare equal stay in first-seen order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return naturalCompare(a, b) < 0; });

    NetworkFigures &f = out.figures;
    for (const QString &name : names) {
        NetInterface n;
        n.bsd = name;
        n.name = displayName(name);
        n.ip = addresses.value(name);
        // Without a link entry the index falls back to 0, and the lookup in the new counters finds
        // nothing.
        const LinkKey link{name, linkIndex.value(name)};
        const auto current = next.counters.constFind(link);
        const auto before = previous.counters.constFind(link);
        if (measured && current != next.counters.cend() && before != previous.counters.cend()) {
            if (const auto moved = trafficBetween(*before, *current)) {
                // 3000 bytes in 2 seconds give 1500 per second. An interface that cannot be
                // compared stays in the list with its initial rates.
                n.inBps = double(moved->received) / elapsed;
                n.outBps = double(moved->sent) / elapsed;
            }
        }
        f.interfaces.append(n);
    }
    if (measured) {
        double in = 0, sent = 0;
        for (const NetInterface &n : f.interfaces) {
            in += n.inBps;
            sent += n.outBps;
        }
        f.receivedTotal = in;
        f.sentTotal = sent;
    }
    if (!f.interfaces.isEmpty()) {
        // The first interface in natural order stands for the computer: en0 rather than en1.
        f.ip = f.interfaces.first().ip;
        f.interface = f.interfaces.first().name;
    }
    // Set even when nothing was measured, so that the next reading has a start.
    next.time = now;
    out.baseline = std::move(next);
    return out;
}

} // namespace kest
