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

// The network state a sample leaves for the next one.
struct NetworkBaseline {
    QHash<QString, LinkCounters> counters;
    std::optional<Date> time;
};

// Wired and wireless interfaces: names beginning "en", "eth" or "wl".
bool isCountedInterface(QStringView name);

// One network sample against the previous one. Lists the counted interfaces that hold an
// IPv4 address outside 169.254/16 (the last such address an interface lists wins), in
// natural name order; rates are counter growth modulo 2^32 over the seconds since the
// previous sample, 0 for an interface without earlier counters, and all 0 with absent totals
// when no time passed or the clock went back. The new baseline remembers the counters of
// every counted interface, listed or not. An empty table changes nothing (nullopt baseline).
struct NetworkSample {
    NetworkFigures figures;
    std::optional<NetworkBaseline> baseline;
};
NetworkSample measureNetwork(const QList<InterfaceEntry> &entries, const NetworkBaseline &previous, Date now,
                             const std::function<QString(const QString &bsd)> &displayName);

} // namespace kest
