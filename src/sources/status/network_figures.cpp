#include "sources/status/network_figures.h"

#include "sources/status/natural_order.h"

#include <algorithm>

namespace kest {

bool isCountedInterface(QStringView name)
{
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
    NetworkBaseline next;
    for (const InterfaceEntry &e : entries) {
        if (!isCountedInterface(e.name))
            continue;
        if (e.kind == InterfaceEntry::Kind::IPv4) {
            // Self-assigned link-local addresses reach nothing beyond the cable.
            if (e.ipv4.isEmpty() || e.ipv4.startsWith(u"169.254"))
                continue;
            if (!addresses.contains(e.name))
                names.append(e.name);
            addresses.insert(e.name, e.ipv4);
        } else if (e.kind == InterfaceEntry::Kind::Link && e.counters) {
            next.counters.insert(e.name, *e.counters);
        }
    }

    const double elapsed = previous.time ? now.seconds - previous.time->seconds : 0;
    const bool measured = elapsed > 0;
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return naturalCompare(a, b) < 0; });

    NetworkFigures &f = out.figures;
    for (const QString &name : names) {
        NetInterface n;
        n.bsd = name;
        n.name = displayName(name);
        n.ip = addresses.value(name);
        const auto current = next.counters.constFind(name);
        const auto before = previous.counters.constFind(name);
        if (measured && current != next.counters.cend() && before != previous.counters.cend()) {
            // Unsigned 32-bit subtraction: one wrap of the counter still gives the true growth.
            n.inBps = double(quint32(current->received - before->received)) / elapsed;
            n.outBps = double(quint32(current->sent - before->sent)) / elapsed;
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
        f.ip = f.interfaces.first().ip;
        f.interface = f.interfaces.first().name;
    }
    next.time = now;
    out.baseline = std::move(next);
    return out;
}

} // namespace kest
