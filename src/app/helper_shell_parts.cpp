/*
 * Binds the shell's setup check, setup page and guide page to one server as callbacks, so pages
 * are built when the shell asks for them. The callbacks hold the server by reference, so it must
 * outlive the returned parts.
 */
#include "app/guide/permission_guide.h"
#include "app/setup/relaunch.h"
#include "app/setup/setup_environment.h"
#include "app/setup/setup_view.h"
#include "app/shell.h"

#include <QCoreApplication>

namespace kest {

ShellParts helperShellParts(Server &server)
{
    ShellParts parts;
    parts.needsSetup = [&server] { return needsSetup(SetupEnvironment::forHelper(server)); };
    parts.contents.setup = [&server](QWidget *window, std::function<void()> close) -> QWidget * {
        return new SetupView(server, std::move(close), window);
    };
    parts.contents.guide = [&server](QWidget *window, std::function<void()> close) -> QWidget * {
        return new PermissionGuide(server, std::move(close), window);
    };
    // Read at once, unlike the callbacks above.
    parts.relaunchedBySetup = QCoreApplication::arguments().contains(QString::fromLatin1(relaunchedArgument));
    return parts;
}

} // namespace kest
