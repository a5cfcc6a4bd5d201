#pragma once

#include "platform/workspace.h"
#include "protocol/model/message.h"
#include "server/apps/usage_log.h"

#include <QDateTime>

namespace kest {

// The running regular applications that are in the list, in the workspace's order; an
// application without an identifier is skipped and several copies of one are all listed.
msg::RunningApps runningAppsMessage(const QList<AppInfo> &apps, const QList<RunningApp> &running);

// The usage scores of the log and the used dates at now.
msg::Usage usageMessage(const UsageLog &usage, const LaunchDays &used, const QDateTime &now,
                        const DayKeyFormatter &days = dayKeyFormatter());

} // namespace kest
