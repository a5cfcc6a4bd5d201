#pragma once

#include "platform/workspace.h"
#include "protocol/model/message.h"
#include "server/apps/app_scan.h"
#include "server/apps/usage_log.h"
#include "server/apps/usage_store.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>

class QThreadPool;

namespace kest {

// The server fields the application list and usage log live in, and the server's push.
// The server implements it over its own observable fields.
class AppsState
{
public:
    virtual ~AppsState() = default;
    virtual const QList<AppInfo> &apps() const = 0;
    virtual void setApps(QList<AppInfo> apps) = 0;
    virtual const LaunchDays &launchDays() const = 0;
    virtual void setLaunchDays(LaunchDays days) = 0;
    virtual const UsageLog &usage() const = 0;
    virtual void setUsage(UsageLog usage) = 0; // signals on every write
    virtual bool usagePending() const = 0;
    virtual void setUsagePending(bool pending) = 0;
    virtual void broadcast(const Message &message) = 0;
};

// The tablet's launcher panel: scans the installed applications, pushes the list, the
// running applications and the usage scores, and counts activations. Main thread only;
// scans run on the given pool. Its delayed calls and scan results are dropped once it is
// destroyed.
class AppsFeature : public QObject
{
    Q_OBJECT
public:
    AppsFeature(AppsState &state, Workspace &workspace, UsagePreference preference, QThreadPool &pool,
                QString ownBundleID, QObject *parent = nullptr);

    // Starts one background scan; its result is applied by finishScan.
    void refreshApps();
    // Applies a scan: used dates, then usage (always), then, when the list changed, the list
    // and the running applications.
    void finishScan(AppScanResult result);

    msg::RunningApps runningAppsMessage() const;
    msg::Usage usageMessage() const;

    // Workspace notifications: a launch or termination pushes the running applications (a
    // launch also rescans 3 s later); an activation is counted, saved and pushed within 3 s.
    void appsLaunchedOrTerminated(bool launched);
    void appActivated(const QString &bundleID);
    void scheduleUsageSend();
    void sendUsage();

    // The log to start with (see loadUsage in usage_store.h), the former file under home.
    UsageLog::Counts loadUsage(const QString &home) const;

    // Registers the launch, termination and activation observers.
    void observeWorkspace();

    // Seams for tests: the clock, the day formatter and the two 3 s delays.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    const DayKeyFormatter *days = &dayKeyFormatter();
    std::chrono::milliseconds rescanDelay{3000};
    std::chrono::milliseconds usagePushDelay{3000};

private:
    AppsState &state_;
    Workspace &workspace_;
    UsagePreference preference_;
    QThreadPool &pool_;
    QString ownBundleID_;
};

} // namespace kest
