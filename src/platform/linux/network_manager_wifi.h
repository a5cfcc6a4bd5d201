#pragma once

#include "platform/wifi_system.h"

#include "platform/linux/dbus_objects.h"

#include <QDBusConnection>
#include <QHash>

namespace kest {

// Wi-Fi through NetworkManager on the system bus. The interface is NetworkManager's first
// device of the Wi-Fi type; its power is the manager's WirelessEnabled. One
// GetManagedObjects answers each reading (none while NetworkManager is found missing and has
// not come since); the SSIDs of saved connections are fetched once
// per connection object and kept while the object exists.
//
// A join hands NetworkManager the access point's own object path: it activates the saved
// connection of that SSID, or adds one for the access point, and supplies the stored
// secrets (or asks the user through the desktop's secret agent) itself. No password ever
// passes through this process.
class NetworkManagerWifi final : public WifiSystem {
public:
    explicit NetworkManagerWifi(QDBusConnection systemBus);

    std::optional<WifiInterfaceState> readInterface() override;
    void setPower(bool on) override;
    void join(const WifiScanResult &network) override;
    void requestScan() override;

    // NetworkManager reports signal strength as 0...100 %; the tablet wants dBm.
    // dBm = strength / 2 − 100 (integer division), so 0 → −100 and 100 → −50: strictly
    // stronger stays at least as strong, and neighbouring percentages may tie.
    static int strengthToDbm(int strength);
    // SSIDs are bytes; a name that is not valid UTF-8 is treated as withheld (empty), so
    // listing and joining agree and two different byte strings never match one name.
    static QString decodeSsid(const QByteArray &bytes);

private:
    struct Snapshot;
    std::optional<Snapshot> readSnapshot();
    QStringList knownSsids(const QStringList &connectionPaths, QHash<QString, QString> *ssidToConnection);

    QDBusConnection m_bus;
    dbus::Backoff m_backoff;
    QHash<QString, QString> m_connectionSsids; // saved-connection path → SSID ("" when none)
};

} // namespace kest
