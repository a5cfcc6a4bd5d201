#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

namespace kest {

class PermissionGates;
class Server;
class Waits;

// Whether a pairing key was held the first time anyone asked: a helper paired before the
// wizard counts its tablet step as done for the rest of the process.
class LaunchPairing {
public:
    bool wasPaired(const Server &server);
    // The one of the process.
    static std::shared_ptr<LaunchPairing> process();

private:
    std::once_flag once_;
    bool paired_ = false;
};

// What the wizard reaches: the server, the permission gates, the process's launch pairing,
// the waits of its loop, the relaunch and the workers that ask for the music permission.
struct SetupEnvironment {
    Server &server;
    std::shared_ptr<PermissionGates> gates;
    std::shared_ptr<LaunchPairing> launchPairing;
    std::shared_ptr<Waits> waits;
    std::function<void()> relaunch;
    QThreadPool *workers = nullptr;

    // The helper's own: Linux gates, the process's values, QTimer waits, relaunchApp.
    static SetupEnvironment forHelper(Server &server);
};

// The application's display name (from its desktop entry), else "도우미"; worked out once.
QString appDisplayName();
// The display name without " 도우미" and " Helper": the tablet app's name.
QString tabletAppName();
// Both worked out from a given display name.
QString tabletAppNameOf(const QString &displayName);

// Whether the launch must open the wizard: not once setup is done; otherwise at the first
// step not granted, the music step counting only while the music player runs.
bool needsSetup(const SetupEnvironment &env);

// Opens the music player, waits up to about 10 s for it to run, then asks for the
// automation permission. Blocks: never on the main thread.
void requestMusicAutomation(PermissionGates &gates,
                            const std::function<void(std::chrono::milliseconds)> &sleep);

} // namespace kest
