#include "app/ormelin_app.h"

#include "build_settings.h"
#include "platform/helper_ending.h"
#include "server/server.h"

#include <QApplication>

namespace kest {

namespace {

// Runs before the server is made: the server tells its own copies and its own desktop
// entry apart by this identity.
Server &identifyAndTakeServer()
{
    QApplication::setApplicationName(QString::fromLatin1(OrmelinApp::name));
    QApplication::setApplicationVersion(QString::fromLatin1(build::version));
    QApplication::setDesktopFileName(QString::fromLatin1(OrmelinApp::bundleIdentifier));
    // The helper lives in the tray: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    return Server::shared();
}

} // namespace

OrmelinApp::OrmelinApp()
    : server_(identifyAndTakeServer())
{
}

OrmelinApp::~OrmelinApp()
{
    // The helper is ending: its workers stop early and kill the tools and thumbnailers they
    // wait for, so joining them is prompt.
    const HelperEnding ending;
    Server::endShared();
}

} // namespace kest
