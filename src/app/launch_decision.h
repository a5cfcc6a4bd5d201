#pragma once

namespace kest {

// What the helper does once its event loop runs, from the setup flags and the pairing.
struct LaunchPlan {
    bool showSetup = false;
    // Setup counts as finished: "setupDone" true, "setupStarted" false.
    bool markSetupFinished = false;
    bool showSettings = false;

    friend bool operator==(const LaunchPlan &, const LaunchPlan &) = default;
};

// The wizard when setup is needed or was begun and not finished; otherwise setup counts as
// finished and the settings window opens only when no pairing code is held.
LaunchPlan decideLaunch(bool needsSetup, bool setupStarted, bool setupDone, bool paired);

} // namespace kest
