#pragma once

#include "protocol/json/codec.h"
#include "protocol/json/hash.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The quick-controls snapshot pushed to tablets as `controls`, and its list elements.
// Equality is field by field (list order counts), so a mere reordering is a change.

namespace kest {

struct WifiNetwork {
    QString ssid;   // never empty; what `joinWifi` takes
    qint64 rssi = 0; // dBm of the strongest scan result with this name
    bool secure = false;
    bool known = false;
    bool current = false;
    KEST_FIELDS(WifiNetwork, ssid, rssi, secure, known, current)
};

struct FocusMode {
    QString id; // what `focus` takes
    QString name;
    QString symbol;
    KEST_FIELDS(FocusMode, id, name, symbol)

    // The Do Not Disturb mode is always listed first, under this name whatever the system calls it.
    static constexpr QStringView defaultModeId = u"com.apple.donotdisturb.mode.default";
    static constexpr QStringView defaultModeName = u"방해금지 모드";
    // Shown for a mode whose configuration names no symbol.
    static constexpr QStringView fallbackSymbol = u"moon.fill";
};

struct BTDevice {
    QString name;
    QString address; // what `bluetoothDevice` takes
    bool connected = false;
    KEST_FIELDS(BTDevice, name, address, connected)
};

struct AudioOutput {
    quint32 id = 0; // the audio system's device id; what `output` takes
    QString name;
    bool current = false;
    KEST_FIELDS(AudioOutput, id, name, current)
};

// A value-initialised state offers nothing (every `can…` false), so it never equals a real
// snapshot and the first one read is always pushed.
struct ControlState {
    std::optional<double> volume; // 0…1, the device's 32-bit float widened to double
    std::optional<bool> muted;
    std::optional<double> brightness;
    std::optional<bool> wifi;
    std::optional<bool> bluetooth;
    std::optional<bool> darkMode;
    std::optional<bool> nightShift;
    bool canLock = false;
    bool canSleepDisplay = false;
    bool canFocus = false;
    std::optional<QList<FocusMode>> focusModes;
    std::optional<QString> focusActive;
    bool canOpenApps = false;
    std::optional<QList<WifiNetwork>> wifiNetworks;
    std::optional<QString> airDropMode;
    std::optional<QList<BTDevice>> btDevices;
    std::optional<QList<AudioOutput>> outputs;
    KEST_FIELDS(ControlState, volume, muted, brightness, wifi, bluetooth, darkMode, nightShift, canLock,
                canSleepDisplay, canFocus, focusModes, focusActive, canOpenApps, wifiNetworks, airDropMode,
                btDevices, outputs)
};

inline size_t qHash(const WifiNetwork &v, size_t seed = 0) { return json::hash(v, seed); }
inline size_t qHash(const FocusMode &v, size_t seed = 0) { return json::hash(v, seed); }
inline size_t qHash(const BTDevice &v, size_t seed = 0) { return json::hash(v, seed); }
inline size_t qHash(const AudioOutput &v, size_t seed = 0) { return json::hash(v, seed); }

} // namespace kest
