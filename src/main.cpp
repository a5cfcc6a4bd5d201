#include "app/helper_quit.h"
#include "app/ormelin_app.h"
#include "app/quit_signals.h"
#include "app/shell.h"
#include "app/translations.h"
#include "platform/linux/display_session.h"
#include "platform/linux/glib_types.h"
#include "platform/linux/syslog_system_log.h"
#include "protocol/heap_release.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <vector>

// The helper's process entry. The application object comes first, so that every part of
// start-up runs on the Qt main thread; without a display it can reach, the helper runs
// offscreen.
int main(int argc, char *argv[])
{
    kest::heap::configureHeap();
    kest::registerGLibTypesBeforeThreads();
    // The platform plugin is asked for on the command line rather than in the environment,
    // so the programs the helper starts still make their own choice.
    const kest::DisplaySession session = kest::DisplaySession::current();
    QByteArray plugins = kest::qtPlatformPlugins(session);
    QByteArray platformOption("-platform");
    std::vector<char *> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + std::min(argc, 1), {platformOption.data(), plugins.data()});
    int argumentCount = int(arguments.size());
    arguments.push_back(nullptr);
    QApplication app(argumentCount, arguments.data());
    if (const QString notice = kest::displayFallbackNotice(session, QGuiApplication::platformName()); !notice.isEmpty())
        kest::SyslogSystemLog().write(notice);
    const kest::QuitSignals quitSignals(kest::quitHelper);
    kest::installTranslations(kest::installedTranslationsFolder());
    kest::OrmelinApp ormelin;
    kest::Shell shell(ormelin.server(), kest::helperShellParts(ormelin.server()));
    QTimer::singleShot(0, &shell, &kest::Shell::finishLaunching);
    return app.exec();
}
