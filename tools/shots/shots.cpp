// Renders every window of the shell, and the tray menu, to PNG files for review:
//   shots --out <folder>
// The server runs over the test fakes; nothing reaches the network but loopback.

#include "app/menu_content.h"
#include "app/tray_icon.h"
#include "app/window_makers.h"
#include "nas/nas_source.h"
#include "server/server.h"
#include "server/server_fixture.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QThread>

#include <cstdio>

namespace {

using kest::test::FakeServerPlatform;

// Draws the widget through grab(), which needs no visible window, so callers may pass widgets that
// were never shown. The folder must already exist, because saving a pixmap does not create it. The
// path and size are printed even when saving fails; only the return value tells the two apart.
bool save(QWidget &widget, const QString &folder, const QString &name)
{
    widget.ensurePolished();
    const QString path = QDir(folder).filePath(name + QLatin1String(".png"));
    const bool saved = widget.grab().save(path);
    std::printf("%s %dx%d\n", qPrintable(path), widget.width(), widget.height());
    return saved;
}

// Runs the event loop by hand for about `ms` milliseconds. processEvents returns as soon as
// nothing is pending, so the one millisecond sleep keeps the loop from using a whole core while it
// waits.
void spinFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

// Members are destroyed in reverse order: the windows go before the server they refer to, and the
// server before the fakes it was built over. Keep this declaration order.
struct Scene {
    FakeServerPlatform fakes;
    std::unique_ptr<kest::Server> server;
    std::unique_ptr<kest::WindowMakers> windows;

    explicit Scene(bool nas)
    {
        // Settings and password go into the fakes before the server is constructed, so they are
        // there from its first read. Both addresses are loopback ones.
        if (nas) {
            fakes.preferences->setValue(QStringLiteral("nasHost"), QStringLiteral("127.0.0.1:9,127.0.0.2:9"));
            fakes.preferences->setValue(QStringLiteral("nasUser"), QStringLiteral("admin"));
            fakes.secrets->put(QStringLiteral("nas-password"), QStringLiteral("admin"), "stored");
        }
        fakes.bookmarks->setInstalled({kest::Browser::safari, kest::Browser::chrome});
        server = std::make_unique<kest::Server>(fakes.platform());
        windows = std::make_unique<kest::WindowMakers>(*server, kest::WindowContents{}, nullptr);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // The platform plugin is chosen while QApplication is constructed, so this has to come first.
    // A QT_QPA_PLATFORM set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNG files."), QStringLiteral("folder")});
    options.addHelpOption();
    options.process(app);
    const QString folder = options.value(QStringLiteral("out"));
    // A missing --out gives an empty string, which stops here before mkpath. mkpath also succeeds
    // when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "shots --out <folder>\n");
        return 2;
    }
    bool ok = true;

    {
        // A first launch: no code, the browser's files unreadable, no NAS.
        Scene first(false);
        first.server->setChromeReadable(false);
        first.windows->showHelperSettings();
        // `&=` does not short-circuit, so one failed picture still lets the later ones be made,
        // and `ok` stays false to the end.
        ok &= save(*first.windows->settingsWindow(), folder, QStringLiteral("settings"));
        ok &= save(*first.windows->pairSceneWindow(), folder, QStringLiteral("pair"));
        first.windows->showNASSettings();
        ok &= save(*first.windows->nasSettingsWindow(), folder, QStringLiteral("nas"));
        first.windows->showSetup();
        ok &= save(*first.windows->setupWindow(), folder, QStringLiteral("setup"));
        first.windows->showBookmarkImportGuide();
        ok &= save(*first.windows->bookmarkGuideWindow(), folder, QStringLiteral("guide"));
        kest::MenuContent menu(*first.server, {});
        // The menu is never popped up, so it is given its size here before it is drawn.
        menu.menu()->adjustSize();
        ok &= save(*menu.menu(), folder, QStringLiteral("menu-first-launch"));
    }
    {
        // Paired, a wrong code, a NAS whose address refuses, a new version, readable files.
        Scene paired(true);
        paired.server->setPairingKey(QByteArray(32, 'k'));
        paired.server->setPairFailed(true);
        paired.server->setNewVersion(QStringLiteral("1.4.2"));
        paired.server->setBookmarkBrowser(kest::Browser::chrome);
        // Waits up to 20 seconds for the NAS information, running events in 20 ms slices. On
        // timeout the pictures are taken anyway.
        QDeadlineTimer deadline(20000);
        while (!paired.server->nas().info() && !deadline.hasExpired())
            spinFor(20);
        paired.windows->showHelperSettings();
        ok &= save(*paired.windows->settingsWindow(), folder, QStringLiteral("settings-paired-nas"));
        paired.windows->showNASSettings();
        spinFor(300); // the keychain's answer for the prompt
        ok &= save(*paired.windows->nasSettingsWindow(), folder, QStringLiteral("nas-stored"));
        kest::MenuContent menu(*paired.server, {});
        menu.menu()->adjustSize();
        ok &= save(*menu.menu(), folder, QStringLiteral("menu-paired"));
    }
    return ok ? 0 : 1;
}
