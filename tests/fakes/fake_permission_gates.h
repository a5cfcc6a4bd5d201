/*
 * Permission answers held in atomics, so a test can flip them while another thread asks. Prompts,
 * requests and launches only raise counters: none of them opens a gate or sets `running`, so the
 * test has to change those itself to play the user's answer.
 */
#pragma once

#include "app/setup/permission_gates.h"

#include <atomic>

namespace kest {

// Gates the test opens and closes; requests are counted. Thread-safe like the real ones.
class FakePermissionGates final : public PermissionGates {
public:
    std::atomic<bool> calendar = true;
    std::atomic<bool> accessibility = true;
    std::atomic<bool> music = true;
    std::atomic<bool> location = true;
    std::atomic<bool> disk = true;
    std::atomic<bool> running = false;

    std::atomic<int> accessibilityPrompts = 0;
    std::atomic<int> locationRequests = 0;
    std::atomic<int> musicLaunches = 0;
    std::atomic<int> musicAsks = 0;
    // Mutable because musicRunning() is const yet counts each look.
    mutable std::atomic<int> runningLooks = 0;

    // Leaves `running` alone, as it is a state and not a permission. The gates are stored one
    // after another, so another thread may briefly see some changed and others not.
    void grantAll(bool granted)
    {
        calendar = accessibility = music = location = disk = granted;
    }

    bool calendarGranted() const override { return calendar; }
    bool accessibilityTrusted() const override { return accessibility; }
    bool musicAutomationAllowed() const override { return music; }
    bool locationAuthorized() const override { return location; }
    bool diskAccessGranted() const override { return disk; }
    void promptAccessibility() override { ++accessibilityPrompts; }
    void requestLocation() override { ++locationRequests; }
    bool musicRunning() const override
    {
        ++runningLooks;
        return running;
    }
    void launchMusicInBackground() override { ++musicLaunches; }
    void askMusicAutomation() override { ++musicAsks; }
};

} // namespace kest
