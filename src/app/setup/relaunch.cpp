#include "app/setup/relaunch.h"

#include "app/helper_quit.h"

#include <QCoreApplication>
#include <QProcess>

namespace kest {

bool startRelaunch(const QString &program)
{
    // Detached: no QProcess owns the shell, so it outlives the helper.
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("sleep 1; exec \"$0\" \"$@\""), program,
                                    QString::fromLatin1(relaunchedArgument)});
}

void relaunchApp()
{
    startRelaunch(QCoreApplication::applicationFilePath());
    quitHelper();
}

} // namespace kest
