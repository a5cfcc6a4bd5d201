#include "app/helper_quit.h"
#include "app/ormelin_app.h"
#include "app/quit_signals.h"
#include "app/shell.h"
#include "app/translations.h"
#include "platform/linux/display_session.h"
#include "platform/linux/glib_types.h"
#include "protocol/heap_release.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <vector>

// The helper's process entry. The application object comes first, so that every part of
// start-up runs on the Qt main thread; without a display the helper runs offscreen.
int main(int argc, char *argv[])
{
    kest::heap::configureHeap();
    kest::registerGLibTypesBeforeThreads();
    // The platform plugin is asked for on the command line rather than in the environment,
    // so the programs the helper starts still make their own choice.
    QByteArray plugins = kest::qtPlatformPlugins(kest::DisplaySession::current());
    QByteArray platformOption("-platform");
    std::vector<char *> arguments(argv, argv + argc);
    if (!plugins.isEmpty())
        arguments.insert(arguments.begin() + std::min(argc, 1), {platformOption.data(), plugins.data()});
    int argumentCount = int(arguments.size());
    arguments.push_back(nullptr);
    QApplication app(argumentCount, arguments.data());
    const kest::QuitSignals quitSignals(kest::quitHelper);
    kest::installTranslations(kest::installedTranslationsFolder());
    kest::OrmelinApp ormelin;
    kest::Shell shell(ormelin.server(), kest::helperShellParts(ormelin.server()));
    QTimer::singleShot(0, &shell, &kest::Shell::finishLaunching);
    return app.exec();
}
