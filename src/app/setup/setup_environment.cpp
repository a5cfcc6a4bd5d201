/*
 * Assembles what the wizard depends on and decides at launch whether it must open. The pairing
 * answer, the waits and the app names are function-local statics or are shared through them, so
 * they are worked out once and stay fixed for the process.
 */
#include "app/setup/setup_environment.h"

#include "app/setup/linux_permission_gates.h"
#include "app/setup/relaunch.h"
#include "app/setup/setup_step.h"
#include "app/timing/waits.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "server/server.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThreadPool>

namespace kest {

bool LaunchPairing::wasPaired(const Server &server)
{
    // The first answer is kept even when it is false, so a pairing made later in this process
    // never turns it true.
    std::call_once(once_, [&] { paired_ = server.paired(); });
    return paired_;
}

std::shared_ptr<LaunchPairing> LaunchPairing::process()
{
    static const auto one = std::make_shared<LaunchPairing>();
    return one;
}

SetupEnvironment SetupEnvironment::forHelper(Server &server)
{
    static const auto waits = timerWaits();
    return SetupEnvironment{server, std::make_shared<LinuxPermissionGates>(server.platform().calendar),
                            LaunchPairing::process(), waits, &relaunchApp, QThreadPool::globalInstance()};
}

QString appDisplayName()
{
    // The first call fixes the name, so the application's name and translations must be set before
    // it.
    static const QString name = [] {
        // Without a display name of its own Qt answers the application name; both come
        // from the desktop entry's identity.
        const QString shown = QGuiApplication::applicationDisplayName();
        return shown.isEmpty() ? QCoreApplication::translate("Setup", "도우미") : shown;
    }();
    return name;
}

QString tabletAppNameOf(const QString &displayName)
{
    // "Desk Helper" becomes "Desk". The bare fallback "도우미" has no leading space, so it stays
    // whole instead of becoming empty.
    QString name = displayName;
    name.remove(QCoreApplication::translate("Setup", " 도우미"));
    name.remove(QStringLiteral(" Helper"));
    return name;
}

QString tabletAppName()
{
    static const QString name = tabletAppNameOf(appDisplayName());
    return name;
}

bool needsSetup(const SetupEnvironment &env)
{
    if (env.server.preferences().boolean(QString::fromLatin1(prefkey::setupDone)).value_or(false))
        return false;
    // Read once, before the loop. When the player is not running, a missing music permission alone
    // does not open the wizard.
    const bool musicRunning = env.gates->musicRunning();
    for (SetupStep step : allSetupSteps) {
        if (step == SetupStep::music && !musicRunning)
            continue;
        if (!isGranted(step, env))
            return true;
    }
    return false;
}

void requestMusicAutomation(PermissionGates &gates, const std::function<void(std::chrono::milliseconds)> &sleep)
{
    using namespace std::chrono_literals;
    // The asking comes last even if the player never appears: 20 misses of 500 ms make 10 s, then
    // the request goes out anyway.
    gates.launchMusicInBackground();
    // Twenty looks; only a miss sleeps, so the wait ends as soon as the player runs.
    for (int check = 0; check < 20; ++check)
        if (!gates.musicRunning())
            sleep(500ms);
    gates.askMusicAutomation();
}

} // namespace kest
