/*
 * Builds two messages from the data passed in and keeps no state of its own: running applications
 * are filtered against the identifiers in the list, and usage scores are computed by the log.
 */
#include "server/apps/app_messages.h"

#include <QSet>

namespace kest {

msg::RunningApps runningAppsMessage(const QList<AppInfo> &apps, const QList<RunningApp> &running)
{
    QSet<QString> listed;
    for (const AppInfo &app : apps)
        listed.insert(app.bundleID);
    msg::RunningApps message;
    for (const RunningApp &app : running)
        if (app.regular && !app.bundleID.isEmpty() && listed.contains(app.bundleID))
            message.bundleIDs << app.bundleID;
    return message;
}

msg::Usage usageMessage(const UsageLog &usage, const LaunchDays &used, const QDateTime &now,
                        const DayKeyFormatter &days)
{
    return msg::Usage{usage.scores(used, now, days)};
}

} // namespace kest
