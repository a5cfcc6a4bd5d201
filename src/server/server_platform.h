#pragma once

#include <QUrl>

#include "protocol/json/date.h"
#include "server/files/file_services.h"
#include "sources/controls/control_backends.h"
#include "sources/extras/extras_platform.h"
#include "sources/media/now_playing_platform.h"
#include "sources/status/sampler.h"
#include <QString>

#include <functional>
#include <memory>

namespace kest {

class CalendarStore;
class DesktopPicture;
class FileOpener;
class MountWatcher;
class Notifier;
class ApplicationLauncher;
class BookmarkReader;
class Preferences;
class RunningCopies;
class SecretChanges;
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
    // File serving: volumes, user folders, tags, icons, types, decoding and thumbnails.
    FileServices files;
    // Opens files and folders, or shows them in the file manager.
    std::shared_ptr<FileOpener> fileOpener;
    // Mounts and unmounts; lives on the main thread.
    std::shared_ptr<MountWatcher> mounts;
    std::shared_ptr<ApplicationLauncher> applications;
    // The chosen browser's bookmarks; it also keeps the process-wide chosen browser.
    std::shared_ptr<BookmarkReader> bookmarks;
    // Opens a pane of the system settings by its address; returns at once.
    std::function<void(const QString &pane)> openSettingsPane;
    // What the quick controls read and act on.
    ControlBackends controls;
    // The other running copies of the helper, asked to quit at start-up; none: nothing is asked.
    std::shared_ptr<RunningCopies> copies;
    // What the status sampler reads; empty members read the live system.
    SamplerSetup sampler;
    // The extras source's clipboard, idle time, tools and backup reader; the server hands it
    // its own preferences, workspace and clock.
    ExtrasPlatform extras;
    // The media players and the music library; the server hands it its own workspace and clock.
    NowPlayingPlatform nowPlaying;
    // Tells when the secret store may answer differently (a keyring unlocked); none: a
    // failed read of the stored pairing code is tried again on the timer alone.
    std::shared_ptr<SecretChanges> secretChanges;
};

ServerPlatform linuxServerPlatform();

} // namespace kest
