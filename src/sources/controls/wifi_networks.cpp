#include "sources/controls/wifi_networks.h"

#include <QHash>

#include <algorithm>

namespace kest {

std::optional<QList<WifiNetwork>> wifiNetworks(WifiSystem &wifi)
{
    return wifiNetworkList(wifi.readInterface());
}

std::optional<QList<WifiNetwork>> wifiNetworkList(const std::optional<WifiInterfaceState> &state)
{
    if (!state || !state->powerOn)
        return std::nullopt;
    // Strongest per name; of equal signals the first met stays.
    QList<WifiScanResult> kept;
    QHash<QString, qsizetype> indexByName;
    for (const WifiScanResult &result : state->scanResults) {
        if (result.ssid.isEmpty())
            continue;
        const auto index = indexByName.constFind(result.ssid);
        if (index == indexByName.cend()) {
            indexByName.insert(result.ssid, kept.size());
            kept.append(result);
        } else if (result.rssi > kept.at(*index).rssi) {
            kept[*index] = result;
        }
    }
    QList<WifiNetwork> networks;
    networks.reserve(kept.size());
    for (const WifiScanResult &result : std::as_const(kept))
        networks.append({result.ssid, result.rssi, result.secure, state->knownSsids.contains(result.ssid),
                         state->currentSsid && *state->currentSsid == result.ssid});
    // Sorted before the cut, so the joined network always survives it.
    std::stable_sort(networks.begin(), networks.end(), [](const WifiNetwork &a, const WifiNetwork &b) {
        if (a.current != b.current)
            return a.current;
        if (a.known != b.known)
            return a.known;
        return a.rssi > b.rssi;
    });
    if (networks.size() > kMaxWifiNetworks)
        networks.resize(kMaxWifiNetworks);
    return networks;
}

std::optional<WifiScanResult> strongestNetwork(const QList<WifiScanResult> &results, const QString &name)
{
    std::optional<WifiScanResult> best;
    if (name.isEmpty())
        return best;
    for (const WifiScanResult &result : results)
        if (result.ssid == name && (!best || result.rssi > best->rssi))
            best = result;
    return best;
}

void joinWifi(WifiSystem &wifi, const QString &name)
{
    const std::optional<WifiInterfaceState> state = wifi.readInterface();
    if (!state)
        return;
    if (const std::optional<WifiScanResult> network = strongestNetwork(state->scanResults, name))
        wifi.join(*network);
}

} // namespace kest
