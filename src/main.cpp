#include "app/ormelin_app.h"
#include "app/shell.h"
#include "app/translations.h"
#include "protocol/heap_release.h"

#include <QApplication>
#include <QTimer>

// The helper's process entry. The application object comes first, so that every part of
// start-up runs on the Qt main thread; without a display the helper runs offscreen.
int main(int argc, char *argv[])
{
    kest::heap::configureHeap();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kest::installTranslations(kest::installedTranslationsFolder());
    kest::OrmelinApp ormelin;
    kest::Shell shell(ormelin.server(), kest::helperShellParts(ormelin.server()));
    QTimer::singleShot(0, &shell, &kest::Shell::finishLaunching);
    return app.exec();
}
