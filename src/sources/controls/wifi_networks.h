#pragma once

#include "platform/wifi_system.h"
#include "protocol/model/control_records.h"

#include <QList>

#include <optional>

namespace kest {

// At most this many networks reach the tablet.
inline constexpr int kMaxWifiNetworks = 15;

// The visible networks, one per name, from the interface's cached scan results (never a
// scan): the joined network first, then remembered ones, then by signal, at most 15. None
// without an interface or while its power is off.
std::optional<QList<WifiNetwork>> wifiNetworks(WifiSystem &wifi);
std::optional<QList<WifiNetwork>> wifiNetworkList(const std::optional<WifiInterfaceState> &state);

// The strongest cached result with exactly this name; the first one met wins a tie.
std::optional<WifiScanResult> strongestNetwork(const QList<WifiScanResult> &results, const QString &name);

// Joins the strongest cached network of that name; a name not among the cached results is
// never joined. Returns once the request is made.
void joinWifi(WifiSystem &wifi, const QString &name);

} // namespace kest
