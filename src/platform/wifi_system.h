#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kest {

// One cached scan result of the Wi-Fi interface.
struct WifiScanResult {
    QString ssid;        // empty when the network withholds its name or it is not valid text
    int rssi = 0;        // dBm
    bool secure = false; // false only for an open network
    QString handle;      // the backend's own reference to this result, used to join it
};

// What the Wi-Fi interface knows right now; reading it never scans.
struct WifiInterfaceState {
    bool powerOn = false;
    std::optional<QString> currentSsid; // the network joined, none when none is
    QStringList knownSsids;             // names of the remembered network profiles
    QList<WifiScanResult> scanResults;  // the interface's cached scan results
};

// The default Wi-Fi interface. Reads are synchronous with a short time-out (main thread);
// commands return at once and their outcome is not reported.
class WifiSystem {
public:
    virtual ~WifiSystem() = default;

    // None when there is no Wi-Fi interface (or the service that owns it cannot be reached).
    virtual std::optional<WifiInterfaceState> readInterface() = 0;
    // Nothing without an interface; a refusal is ignored.
    virtual void setPower(bool on) = 0;
    // Joins the network of a result from readInterface(), with whatever secrets the system
    // itself has stored for it; never takes a password.
    virtual void join(const WifiScanResult &network) = 0;
    // Asks the interface to refresh its cached scan results; nothing without an interface.
    virtual void requestScan() = 0;
};

} // namespace kest
