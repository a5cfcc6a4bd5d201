#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace kest {

class ApplicationLauncher;
class BookmarkReader;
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
    std::shared_ptr<ApplicationLauncher> applications;
    // The chosen browser's bookmarks; it also keeps the process-wide chosen browser.
    std::shared_ptr<BookmarkReader> bookmarks;
    // Opens a pane of the system settings by its address; returns at once.
    std::function<void(const QString &pane)> openSettingsPane;
};

ServerPlatform linuxServerPlatform();

} // namespace kest
