/*
 * Builds the application list on a pool thread and brings it back to the main thread. A scan walks
 * the workspace's applications, drops repeats and the helper itself, takes each icon from the
 * cache or draws it, and sorts the result by name. The cache is made from an earlier list, so a
 * rescan draws only the icons that list lacks.
 */
#include "server/apps/app_scan.h"

#include "platform/helper_ending.h"
#include "platform/natural_collator.h"
#include "server/apps/app_icon.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>

namespace kest {

AppIconCache appIconCache(const QList<AppInfo> &apps)
{
    AppIconCache cache;
    for (const AppInfo &app : apps)
        if (!cache.contains(app.bundleID))
            cache.insert(app.bundleID, app.icon);
    return cache;
}

QString withoutLastExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at either end marks no extension, so ".tool" and "tool." stay whole.
    if (dot <= 0 || dot == name.size() - 1)
        return name;
    const QStringView extension = QStringView(name).mid(dot + 1);
    // "Dr. Notes" keeps its full name, because the text after its dot holds a space.
    if (std::any_of(extension.begin(), extension.end(), [](QChar c) { return c.isSpace() || c == u'/'; }))
        return name;
    return name.left(dot);
}

void sortByName(QList<AppInfo> &apps, const QLocale &locale)
{
    const QCollator collator = naturalCollator(locale);
    std::stable_sort(apps.begin(), apps.end(), [&collator](const AppInfo &a, const AppInfo &b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

AppScan::AppScan(const Workspace &workspace, QString ownBundleID, QLocale locale)
    : workspace_(workspace), ownBundleID_(std::move(ownBundleID)), locale_(std::move(locale))
{
}

AppScanResult AppScan::run(const AppIconCache &cache) const
{
    AppScanResult result;
    // Seeding the set with the helper's own identifier lets the duplicate check skip the helper
    // too.
    QSet<QString> seen{ownBundleID_};
    for (const InstalledApp &installed : workspace_.installedApps()) {
        // Drawing icons takes a while; an ending helper drops the result anyway.
        if (helperIsEnding())
            return {};
        if (installed.bundleID.isEmpty() || seen.contains(installed.bundleID))
            continue;
        seen.insert(installed.bundleID);
        AppInfo app;
        app.name = withoutLastExtension(installed.displayName);
        app.bundleID = installed.bundleID;
        // Empty bytes count as a hit, so an icon that could not be drawn is not tried again while
        // its application stays in the list.
        const auto cached = cache.constFind(installed.bundleID);
        app.icon = cached != cache.constEnd()
                       ? *cached
                       : appIconPNG(workspace_.iconFile(installed, appIconPixels));
        app.lastUsed = installed.lastUsed;
        result.apps << app;
        if (!installed.usedDates.isEmpty())
            result.used.insert(installed.bundleID, installed.usedDates);
    }
    sortByName(result.apps, locale_);
    return result;
}

void AppScan::start(QThreadPool &pool, const AppIconCache &cache, const QObject *context,
                    std::function<void(AppScanResult)> done) const
{
    // The result goes back through the application object, which outlives every receiver,
    // and is dropped there when the receiver is gone.
    pool.start([scan = *this, cache, receiver = QPointer<const QObject>(context), done = std::move(done)] {
        AppScanResult result = scan.run(cache);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, done, result = std::move(result)]() mutable {
                // Tested here and not on the worker, since the receiver may be destroyed on the
                // main thread while the scan runs.
                if (receiver)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace kest
