#pragma once

#include <memory>

namespace kest {

class Preferences;
class SecretStore;
class SystemLog;
class Workspace;

// The operating-system services the server reaches, chosen once at construction: the
// Linux backends for the helper (linuxServerPlatform), fakes in tests. A feature that
// needs another service adds one member here.
struct ServerPlatform {
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<SystemLog> log;
    std::shared_ptr<Workspace> workspace; // installed and running applications
};

ServerPlatform linuxServerPlatform();

} // namespace kest
