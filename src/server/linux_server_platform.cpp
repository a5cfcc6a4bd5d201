#include "platform/keychain.h"
#include "platform/linux/secret_service_changes.h"
#include "server/files/linux_file_services.h"
#include "server/server_platform.h"

#include "server/update/update.h"

#include "platform/linux/freedesktop_notifier.h"
#include "platform/linux/gsettings_desktop_picture.h"
#include "platform/linux/ical_calendar_store.h"
#include "platform/linux/avahi/avahi_service_discovery.h"
#include "platform/linux/gio_file_opener.h"
#include "platform/linux/gio_mount_watcher.h"
#include "platform/linux/desktop_entry_launcher.h"
#include "platform/linux/ini_preferences.h"
#include "platform/linux/libsecret_store.h"
#include "platform/linux/local_socket_running_copies.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/syslog_system_log.h"
#include "sources/bookmarks/browser_bookmarks.h"
#include "sources/controls/linux_control_backends.h"
#include "sources/extras/linux_extras_platform.h"
#include "sources/media/mpris_spotify.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace kest {

ServerPlatform linuxServerPlatform()
{
    ServerPlatform p;
    p.preferences = std::make_shared<IniPreferences>(IniPreferences::defaultConfigRoot(),
                                                     QString::fromLatin1(IniPreferences::helperDomain));
    p.secrets = std::make_shared<LibsecretStore>(QString::fromLatin1(Keychain::service));
    p.secretChanges = std::make_shared<SecretServiceChanges>();
    p.log = std::make_shared<SyslogSystemLog>();
    p.workspace = std::make_shared<LinuxWorkspace>(LinuxWorkspace::desktopIconTheme());
    p.calendar = std::make_shared<IcalCalendarStore>();
    p.desktopPicture = std::make_shared<GSettingsDesktopPicture>();
    p.notifier = std::make_shared<FreedesktopNotifier>();
    p.versionFile = Update::versionFile(Update::supportPage());
    p.discovery = std::make_shared<AvahiServiceDiscovery>();
    p.files = linuxFileServices();
    p.fileOpener = std::make_shared<GioFileOpener>();
    p.mounts = std::make_shared<GioMountWatcher>();
    p.applications = std::make_shared<DesktopEntryLauncher>();
    p.bookmarks = std::make_shared<BrowserBookmarks>(BookmarkLocations::standard(), p.preferences, p.applications);
    // The desktops have no counterpart of the privacy panes the helper could point at, and
    // an address of another system is never handed to the desktop's opener.
    p.openSettingsPane = [](const QString &) {};
    p.controls = makeLinuxControlBackends();
    p.extras = linuxExtrasPlatform();
    // Music and the browser's video page cannot be scripted here: only the streaming player
    // is read, over MPRIS.
    p.nowPlaying.spotify = std::make_shared<MprisSpotify>(QDBusConnection::sessionBus());
    p.nowPlaying.video = VideoPageSettings::fromBuild();
    // Copies are told apart by the application's identifier, set before the server is made.
    p.copies = std::make_shared<LocalSocketRunningCopies>(
        LocalSocketRunningCopies::socketPathFor(QGuiApplication::desktopFileName()), [] { QCoreApplication::quit(); });
    return p;
}

} // namespace kest
