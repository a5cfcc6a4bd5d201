/*
 * Keeps the application list, the running applications and the usage scores current. A refresh
 * starts a scan whose result finishScan stores and broadcasts; an activation is recorded and saved
 * at once and sent after a short delay. The list, the log and the pending flag live in AppsState,
 * so each usage message reflects what was stored last.
 */
#include "server/apps/apps_feature.h"

#include "server/apps/app_messages.h"

#include <QTimer>

namespace kest {

AppsFeature::AppsFeature(AppsState &state, Workspace &workspace, UsagePreference preference, QThreadPool &pool,
                         QString ownBundleID, QObject *parent)
    : QObject(parent), state_(state), workspace_(workspace), preference_(std::move(preference)), pool_(pool),
      ownBundleID_(std::move(ownBundleID))
{
}

void AppsFeature::refreshApps()
{
    AppScan(workspace_, ownBundleID_).start(pool_, appIconCache(state_.apps()), this,
                                            [this](AppScanResult result) { finishScan(std::move(result)); });
}

void AppsFeature::finishScan(AppScanResult result)
{
    // Stored first, because usageMessage reads the launch days back from the state.
    state_.setLaunchDays(std::move(result.used));
    state_.broadcast(usageMessage());
    if (result.apps == state_.apps())
        return;
    // Stored before the running applications are sent, since those are filtered by the stored
    // list; the list is copied here and moved only afterwards.
    state_.setApps(result.apps);
    state_.broadcast(msg::AppList{std::move(result.apps)});
    state_.broadcast(runningAppsMessage());
}

msg::RunningApps AppsFeature::runningAppsMessage() const
{
    // The qualifier is needed: the member of the same name hides the free function.
    return kest::runningAppsMessage(state_.apps(), workspace_.runningApps());
}

msg::Usage AppsFeature::usageMessage() const
{
    return kest::usageMessage(state_.usage(), state_.launchDays(), now(), *days);
}

void AppsFeature::appsLaunchedOrTerminated(bool launched)
{
    state_.broadcast(runningAppsMessage());
    if (launched)
        QTimer::singleShot(rescanDelay, Qt::PreciseTimer, this, &AppsFeature::refreshApps);
}

void AppsFeature::appActivated(const QString &bundleID)
{
    if (bundleID.isEmpty())
        return;
    UsageLog usage = state_.usage();
    usage.record(bundleID, now(), *days);
    state_.setUsage(usage);
    saveUsage(preference_, usage.counts);
    scheduleUsageSend();
}

void AppsFeature::scheduleUsageSend()
{
    // With the 3 s delay, activations at 0 s and 2 s share the push at 3 s; one at 4 s starts a
    // new wait.
    if (state_.usagePending())
        return;
    state_.setUsagePending(true);
    QTimer::singleShot(usagePushDelay, Qt::PreciseTimer, this, &AppsFeature::sendUsage);
}

void AppsFeature::sendUsage()
{
    state_.setUsagePending(false);
    state_.broadcast(usageMessage());
}

UsageLog::Counts AppsFeature::loadUsage(const QString &home) const
{
    return kest::loadUsage(preference_, formerPreferencesFile(home));
}

void AppsFeature::observeWorkspace()
{
    connect(&workspace_, &Workspace::applicationLaunched, this, [this] { appsLaunchedOrTerminated(true); });
    connect(&workspace_, &Workspace::applicationTerminated, this, [this] { appsLaunchedOrTerminated(false); });
    connect(&workspace_, &Workspace::applicationActivated, this, &AppsFeature::appActivated);
}

} // namespace kest
