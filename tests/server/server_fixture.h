/*
 * Gathers the fakes that stand in for the system around a server and assembles them into the
 * ServerPlatform it is built from. The server and the test share the same objects through shared
 * pointers, so a test can prepare a fake beforehand, change it while the server runs and inspect
 * it afterwards.
 */
#pragma once

#include "fakes/fake_calendar_store.h"
#include "fakes/fake_file_opener.h"
#include "fakes/fake_desktop_picture.h"
#include "fakes/fake_notifier.h"
#include "fakes/fake_application_launcher.h"
#include "fakes/fake_bookmark_reader.h"
#include "fakes/fake_control_backends.h"
#include "fakes/fake_extras_platform.h"
#include "fakes/fake_preferences.h"
#include "fakes/fake_running_copies.h"
#include "fakes/fake_secret_store.h"
#include "fakes/fake_service_discovery.h"
#include "fakes/fake_system_log.h"
#include "fakes/fake_workspace.h"
#include "server/server_platform.h"

namespace kest::test {

// A server platform made of fakes; tests reach the fakes through the members.
struct FakeServerPlatform {
    std::shared_ptr<FakePreferences> preferences = std::make_shared<FakePreferences>();
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<FakeSystemLog> log = std::make_shared<FakeSystemLog>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeServiceDiscovery> discovery = std::make_shared<FakeServiceDiscovery>();

    std::shared_ptr<FakeCalendarStore> calendar = std::make_shared<FakeCalendarStore>();
    std::shared_ptr<FakeDesktopPicture> desktopPicture = std::make_shared<FakeDesktopPicture>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    // Copied when platform() runs, so it has to be set before that; a later change does not reach
    // the server.
    QUrl versionFile; // the update check is off unless a test points it somewhere
    std::shared_ptr<FakeApplicationLauncher> applications = std::make_shared<FakeApplicationLauncher>();
    std::shared_ptr<FakeBookmarkReader> bookmarks = std::make_shared<FakeBookmarkReader>();
    std::shared_ptr<FakeFileOpener> fileOpener = std::make_shared<FakeFileOpener>();
    // Collects the names of the panes asked for, in order; none is opened.
    std::shared_ptr<QStringList> settingsPanesOpened = std::make_shared<QStringList>();
    std::shared_ptr<FakeControlBackends> controls = std::make_shared<FakeControlBackends>();
    std::shared_ptr<FakeRunningCopies> copies = std::make_shared<FakeRunningCopies>();
    // Its preferences, workspace and clock are replaced by the server's.
    FakeExtrasPlatform extras;

    // Each call builds a new value around the same fakes. A test may replace single fields, such
    // as the clock or the secret store, before passing it on; two servers built from one fixture
    // would share preferences and secrets.
    ServerPlatform platform() const
    {
        // These values are matched by position, so their order has to follow ServerPlatform and
        // not the members above: discovery stands last here. The remaining fields are set by name.
        ServerPlatform p{preferences, secrets, log, workspace, calendar, desktopPicture, notifier, versionFile, discovery};
        p.applications = applications;
        p.bookmarks = bookmarks;
        p.fileOpener = fileOpener;
        // The lambda holds its own reference to the list, so it stays valid even if this struct is
        // destroyed before the server.
        p.openSettingsPane = [panes = settingsPanesOpened](const QString &pane) { panes->append(pane); };
        p.controls = controls->backends;
        p.copies = copies;
        p.extras = extras.platform();
        return p;
    }
};

} // namespace kest::test
