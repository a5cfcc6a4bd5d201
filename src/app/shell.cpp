/*
 * Connects the server, the windows and the tray icon, and carries out the launch decision. The
 * constructor wires menu actions and the bookmark guide callback to the windows; finishLaunching
 * later runs decideAndShow, registers the login item and may wait for an older copy. Callbacks
 * that the server or the copies object holds go through a QPointer, so they do nothing once the
 * shell is gone.
 */
#include "app/shell.h"

#include "app/helper_quit.h"
#include "app/login_item.h"
#include "app/tray_icon.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/running_copies.h"
#include "server/server.h"
#include "server/update/update.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

namespace kest {

Shell::Shell(Server &server, ShellParts parts, QObject *parent)
    : QObject(parent)
    , server_(server)
    , needsSetup_(std::move(parts.needsSetup))
    , relaunchedBySetup_(parts.relaunchedBySetup)
    , windows_(server, std::move(parts.contents), quitHelper)
{
    MenuActions actions{
        .openSupportPage =
            [] {
                const QUrl page = Update::supportPage();
                if (!page.isEmpty())
                    QDesktopServices::openUrl(page);
            },
        .openSettings = [this] { windows_.showHelperSettings(); },
        .openNASWindow = [this] { windows_.openNASScene(); },
        .quit = quitHelper,
    };
    QGuiApplication::setWindowIcon(TrayIcon::appIcon());
    // The menu actions use windows_ through this. tray_ is declared after windows_, so it is
    // destroyed first and its menu cannot reach windows that no longer exist.
    tray_ = std::make_unique<TrayIcon>(server_, std::move(actions));
    server_.setShowBookmarkImportGuide([self = QPointer<Shell>(this)] {
        if (self)
            self->windows_.showBookmarkImportGuide();
    });
}

Shell::~Shell()
{
    // Replaces the callback with an empty one, as the server outlives the shell.
    server_.setShowBookmarkImportGuide({});
}

void Shell::finishLaunching()
{
    // The decision looks at the pairing: it waits until the stored key has been looked for.
    if (!server_.pairingLoaded()) {
        // The connection serves one signal. The method then starts from the top, and connects
        // again if the pairing is still not loaded.
        connect(&server_, &Server::pairingLoadedChanged, this, &Shell::finishLaunching, Qt::SingleShotConnection);
        return;
    }
    const LaunchPlan plan = decideAndShow(server_, windows_, needsSetup_);
    registerLoginItem(QCoreApplication::applicationFilePath(), installPrefix(), userAutostartFolder(),
                      server_.preferences());
    const std::shared_ptr<RunningCopies> &copies = server_.platform().copies;
    // An open wizard must not be covered by the settings window, and a wizard relaunch is no
    // reopening; without a copies object there is nothing to wait for.
    if (plan.showSetup || relaunchedBySetup_ || !copies)
        return;
    copies->whenSettled([self = QPointer<Shell>(this)](bool olderCopyAnswered) {
        if (self && olderCopyAnswered)
            self->windows_.showHelperSettings();
    });
}

LaunchPlan decideAndShow(Server &server, WindowMakers &windows, const std::function<bool()> &needsSetup)
{
    // Both flags are read before any window opens, because showSetup itself writes them (done
    // false, started true). An unset flag counts as false, and an empty needsSetup means that no
    // wizard is needed.
    const Preferences &preferences = server.preferences();
    const LaunchPlan plan =
        decideLaunch(needsSetup && needsSetup(),
                     preferences.boolean(QString::fromLatin1(prefkey::setupStarted)).value_or(false),
                     preferences.boolean(QString::fromLatin1(prefkey::setupDone)).value_or(false), server.paired());
    if (plan.showSetup)
        windows.showSetup();
    // Leaves the same pair of flags as closing the wizard does: done true, started false.
    if (plan.markSetupFinished) {
        server.preferences().setValue(QString::fromLatin1(prefkey::setupDone), true);
        server.preferences().setValue(QString::fromLatin1(prefkey::setupStarted), false);
    }
    if (plan.showSettings)
        windows.showHelperSettings();
    return plan;
}

} // namespace kest
