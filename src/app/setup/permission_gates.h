#pragma once

namespace kest {

// The system's permission gates that the setup wizard walks through.
class PermissionGates {
public:
    virtual ~PermissionGates() = default;

    // Quick answers that never make the system ask the user; main thread.
    virtual bool calendarGranted() const = 0;
    virtual bool accessibilityTrusted() const = 0;
    virtual bool musicAutomationAllowed() const = 0;
    virtual bool locationAuthorized() const = 0;
    virtual bool diskAccessGranted() const = 0;

    // Requests; each returns at once, and the answer shows later in the queries above.
    virtual void promptAccessibility() = 0;
    virtual void requestLocation() = 0;

    // What asking for the music permission needs; any thread (a worker runs them).
    virtual bool musicRunning() const = 0;
    // Starts the music player without bringing it to the front, when it is installed.
    virtual void launchMusicInBackground() = 0;
    // Asks for the automation permission, letting the system prompt the user.
    virtual void askMusicAutomation() = 0;
};

} // namespace kest
