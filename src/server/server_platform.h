#pragma once

#include "protocol/json/date.h"

#include <functional>
#include <memory>

namespace kest {

class Preferences;
class SecretStore;
class ServiceDiscovery;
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
    // DNS-SD browsing and resolving of the tablets; none: no tablet is ever found.
    std::shared_ptr<ServiceDiscovery> discovery;
    // The wall clock.
    std::function<Date()> clock = &Date::now;
};

ServerPlatform linuxServerPlatform();

} // namespace kest
