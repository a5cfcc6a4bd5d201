/*
 * Builds the control snapshot by asking each backend in turn, and passes on the request for a
 * Wi-Fi scan. Each part is read on its own, so one that is absent does not stop those after it.
 */
#include "sources/controls/audio_controls.h"
#include "sources/controls/bluetooth_devices.h"
#include "sources/controls/controls.h"
#include "sources/controls/wifi_networks.h"

namespace kest {

ControlState readControlState(const ControlBackends &backends)
{
    ControlState state;
    state.volume = outputVolume(*backends.audio);
    state.muted = outputMuted(*backends.audio);
    state.outputs = audioOutputs(*backends.audio);

    // One reading serves both the power and the network list.
    const std::optional<WifiInterfaceState> wifi = backends.wifi->readInterface();
    if (wifi)
        state.wifi = wifi->powerOn;
    state.darkMode = backends.appearance->darkMode();

    const FocusReading focus = backends.focus->modes();
    state.focusModes = focus.modes;
    // The active focus is copied only along with a list of modes, so it is never reported without
    // one.
    if (focus.modes)
        state.focusActive = focus.active;

    state.wifiNetworks = wifiNetworkList(wifi);
    state.airDropMode = backends.airDrop->discoverableMode();
    state.btDevices = bluetoothDevices(*backends.bluetooth);

    // These four are fixed answers, not readings: no backend is asked whether it can do them.
    state.canLock = false;
    state.canSleepDisplay = true;
    state.canFocus = true;
    state.canOpenApps = true;
    return state;
}

void rescanWifiInBackground(const ControlBackends &backends)
{
    backends.wifi->requestScan();
}

} // namespace kest
