#pragma once

#include <QUrl>

#include "protocol/json/date.h"

#include <functional>
#include <memory>

namespace kest {

class CalendarStore;
class DesktopPicture;
class Notifier;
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
    std::shared_ptr<CalendarStore> calendar;
    std::shared_ptr<DesktopPicture> desktopPicture;
    std::shared_ptr<Notifier> notifier;
    // Where the update check looks for the newest version; empty switches it off.
    QUrl versionFile;
    // DNS-SD browsing and resolving of the tablets; none: no tablet is ever found.
    std::shared_ptr<ServiceDiscovery> discovery;
    // The wall clock.
    std::function<Date()> clock = &Date::now;
};

ServerPlatform linuxServerPlatform();

} // namespace kest
