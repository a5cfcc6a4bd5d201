#pragma once

#include "platform/workspace.h"
#include "protocol/model/status_records.h"
#include "server/apps/usage_log.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <functional>

class QThreadPool;
class QObject;

namespace kest {

// Identifier → PNG of the icons already drawn, carried from one scan to the next.
using AppIconCache = QHash<QString, QByteArray>;

struct AppScanResult {
    QList<AppInfo> apps;  // sorted by name
    LaunchDays used;      // used dates by identifier, for those that have any
};

// The icon cache of a list: the first entry wins for a repeated identifier.
AppIconCache appIconCache(const QList<AppInfo> &apps);

// A display name with its last extension removed ("Tool 2.5" → "Tool 2"), as application
// names are shown without their bundle extension.
QString withoutLastExtension(const QString &name);

// Sorts by name as people read it: case-insensitive, digits by value ("App 2" before
// "App 10"); equal names keep their order.
void sortByName(QList<AppInfo> &apps, const QLocale &locale);

// One scan of the installed applications: each identifier once (the first the workspace gives
// wins), never the helper itself, icons reused from the cache or drawn afresh.
class AppScan
{
public:
    AppScan(const Workspace &workspace, QString ownBundleID, QLocale locale = QLocale());

    // Blocking: run it on a worker.
    AppScanResult run(const AppIconCache &cache) const;

    // Runs the scan on pool and hands the result to done on the main thread, unless context
    // is gone by then. The workspace must outlive the scan.
    void start(QThreadPool &pool, const AppIconCache &cache, const QObject *context,
               std::function<void(AppScanResult)> done) const;

private:
    const Workspace &workspace_;
    QString ownBundleID_;
    QLocale locale_;
};

} // namespace kest
