/*
 * Carries out a control command by dispatching on its variant type to the matching backend. Sound
 * output and joining a network go through the helper functions, which add their own checks, while
 * the other active commands call their backend directly. Nothing is returned to the caller, so a
 * refused command looks the same as one carried out.
 */
#include "sources/controls/audio_controls.h"
#include "sources/controls/controls.h"
#include "sources/controls/wifi_networks.h"

#include <variant>

namespace kest {

namespace {

// Joins several lambdas into one object: it inherits from each of them, and the using declaration
// puts their call operators into one overload set, from which std::visit picks by argument type.
template<class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template<class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

bool isAirDropMode(const QString &mode)
{
    return mode == QLatin1String("Off") || mode == QLatin1String("Contacts Only") || mode == QLatin1String("Everyone");
}

} // namespace

void performControl(const ControlBackends &b, const ControlCommand &command)
{
    // There is no catch-all case, so a new command type without a matching lambda does not
    // compile. That is why even the commands that do nothing are listed.
    std::visit(Overloaded{
                   [&](const control::Volume &c) { setOutputVolume(*b.audio, c.level); },
                   [&](const control::Mute &c) { setOutputMuted(*b.audio, c.muted); },
                   [&](const control::Wifi &c) { b.wifi->setPower(c.on); },
                   [&](const control::DarkMode &c) { b.appearance->setDarkMode(c.on); },
                   [&](const control::JoinWifi &c) { joinWifi(*b.wifi, c.ssid); },
                   [&](const control::AirDropMode &c) {
                       // An unknown mode returns before either call, so the setting stays as it
                       // was and the service is not restarted. The comparison is exact: "everyone"
                       // is refused.
                       if (!isAirDropMode(c.mode))
                           return;
                       // The mode is set before the service is restarted, and this order must be
                       // kept.
                       b.airDrop->setDiscoverableMode(c.mode);
                       b.airDrop->restartSharingService();
                   },
                   [&](const control::BluetoothDevice &c) { b.bluetooth->setConnected(c.address, c.connect); },
                   [&](const control::Output &c) { setDefaultOutput(*b.audio, c.id); },
                   [&](const control::Focus &c) { b.focus->setFocus(c.id); },
                   [&](const control::SleepDisplay &) { b.desktop->sleepDisplay(); },
                   [&](const control::MissionControl &) { b.desktop->showMissionControl(); },
                   [&](const control::Screenshot &) { b.desktop->openScreenshotTool(); },
                   // Accepted and left alone: the snapshot never offers these.
                   [](const control::Brightness &) {},
                   [](const control::Bluetooth &) {},
                   [](const control::NightShift &) {},
                   [](const control::LockScreen &) {},
               },
               command);
}

} // namespace kest
