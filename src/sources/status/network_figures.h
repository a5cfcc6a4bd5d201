#pragma once

#include "platform/interface_table.h"
#include "protocol/json/date.h"
#include "protocol/model/status_records.h"

#include <QHash>

#include <functional>

namespace kest {

struct NetworkFigures {
    std::optional<double> receivedTotal; // bytes per second, absent when no interval was measured
    std::optional<double> sentTotal;
    std::optional<QString> ip;
    std::optional<QString> interface; // display name of the first listed interface
    QList<NetInterface> interfaces;
};

// One link as the kernel knows it: a link deleted and made again under the same name (a USB
// adapter or tether replugged, a link re-made on resume) gets a new index, and its counters
// start again from 0.
struct LinkKey {
    QString name;
    int index = 0;
    friend bool operator==(const LinkKey &, const LinkKey &) = default;
};
inline size_t qHash(const LinkKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.index);
}

// The network state a sample leaves for the next one.
struct NetworkBaseline {
    QHash<LinkKey, LinkCounters> counters;
    std::optional<Date> time;
};

// The hub samples every 2 s while a tablet is linked. A longer gap means sampling stopped (no
// tablet was linked, the computer slept): the sample after it starts the baseline again, as a
// first sample does, instead of showing the average over the whole gap.
constexpr double longestSampleGap = 10; // seconds

// Wired and wireless interfaces: names beginning "en", "eth" or "wl".
bool isCountedInterface(QStringView name);

// One network sample against the previous one. Lists the counted interfaces that hold an
// IPv4 address outside 169.254/16 (the last such address an interface lists wins), in
// natural name order. An interface's rates are its counters' growth over the seconds since
// the previous sample; they are 0 when the link has no earlier reading under the same name
// and index, or its 64-bit counters went down (it was reset). The totals are absent, and
// every rate 0, when no time passed, the clock went back or the gap was longer than
// longestSampleGap. The new baseline remembers the counters of every counted interface,
// listed or not. An empty table changes nothing (nullopt baseline).
//
// 32-bit counters (where the kernel gives no 64-bit ones) are taken modulo 2^32: one wrap
// between two samples still gives the true growth, while a reset reads as a wrap, and more
// than 4 GiB between two samples (over 430 MB/s within the longest gap) gives only the
// remainder: an understated rate, never a spike.
struct NetworkSample {
    NetworkFigures figures;
    std::optional<NetworkBaseline> baseline;
};
NetworkSample measureNetwork(const QList<InterfaceEntry> &entries, const NetworkBaseline &previous, Date now,
                             const std::function<QString(const QString &bsd)> &displayName);

} // namespace kest
