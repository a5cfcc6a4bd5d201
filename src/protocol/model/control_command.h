#pragma once

#include "protocol/json/codec.h"

#include <QString>

#include <optional>
#include <variant>

// What a tablet asks of the Mac's quick controls. No command has an answer of its own: its
// effect shows in the `controls` snapshots that follow.

namespace kest {

namespace control {

struct Volume {
    double level = 0; // fraction of full; the executor clamps it to 0…1
    KEST_CASE_UNLABELED(Volume, "volume", level)
};
struct Mute {
    bool muted = false;
    KEST_CASE_UNLABELED(Mute, "mute", muted)
};
struct Brightness {
    double level = 0;
    KEST_CASE_UNLABELED(Brightness, "brightness", level)
};
struct Wifi {
    bool on = false;
    KEST_CASE_UNLABELED(Wifi, "wifi", on)
};
struct Bluetooth {
    bool on = false;
    KEST_CASE_UNLABELED(Bluetooth, "bluetooth", on)
};
struct DarkMode {
    bool on = false;
    KEST_CASE_UNLABELED(DarkMode, "darkMode", on)
};
struct NightShift {
    bool on = false;
    KEST_CASE_UNLABELED(NightShift, "nightShift", on)
};
struct JoinWifi {
    QString ssid; // a WifiNetwork::ssid
    KEST_CASE_UNLABELED(JoinWifi, "joinWifi", ssid)
};
struct AirDropMode {
    QString mode;
    KEST_CASE_UNLABELED(AirDropMode, "airDropMode", mode)
};
struct BluetoothDevice {
    QString address; // a BTDevice::address
    bool connect = false;
    KEST_CASE(BluetoothDevice, "bluetoothDevice", address, connect)
};
struct Output {
    quint32 id = 0; // an AudioOutput::id
    KEST_CASE_UNLABELED(Output, "output", id)
};
struct LockScreen {
    KEST_CASE_EMPTY(LockScreen, "lockScreen")
};
struct SleepDisplay {
    KEST_CASE_EMPTY(SleepDisplay, "sleepDisplay")
};
struct Focus {
    std::optional<QString> id; // a FocusMode::id; absent turns the active mode off
    KEST_CASE_UNLABELED(Focus, "focus", id)
};
struct MissionControl {
    KEST_CASE_EMPTY(MissionControl, "missionControl")
};
struct Screenshot {
    KEST_CASE_EMPTY(Screenshot, "screenshot")
};

} // namespace control

using ControlCommand = std::variant<control::Volume, control::Mute, control::Brightness, control::Wifi,
                                    control::Bluetooth, control::DarkMode, control::NightShift, control::JoinWifi,
                                    control::AirDropMode, control::BluetoothDevice, control::Output,
                                    control::LockScreen, control::SleepDisplay, control::Focus,
                                    control::MissionControl, control::Screenshot>;

} // namespace kest
