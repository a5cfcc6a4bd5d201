#pragma once

#include "platform/airdrop_settings.h"
#include "platform/appearance_settings.h"
#include "platform/audio_system.h"
#include "platform/bluetooth_system.h"
#include "platform/desktop_actions.h"
#include "platform/wifi_system.h"
#include "sources/focus/focus_switch.h"

#include <memory>

namespace kest {

// The services the control snapshot reads and the control commands act on. Made once
// (makeLinuxControlBackends, or fakes in tests) and passed to every call; all members set.
struct ControlBackends {
    std::shared_ptr<AudioSystem> audio;
    std::shared_ptr<WifiSystem> wifi;
    std::shared_ptr<BluetoothSystem> bluetooth;
    std::shared_ptr<AppearanceSettings> appearance;
    std::shared_ptr<AirDropSettings> airDrop;
    std::shared_ptr<DesktopActions> desktop;
    std::shared_ptr<FocusSwitch> focus;
};

} // namespace kest
