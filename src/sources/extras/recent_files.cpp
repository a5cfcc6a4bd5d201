#include "sources/extras/extras_source.h"

#include "platform/recent_files_query.h"

#include <QFileInfo>
#include <QPointer>

// The recently used files: a live query while "recent" is wanted, turned into the list the
// tablet shows on every update.

namespace kest {

namespace {

// Files used within the last 14 days, counted from the query's first start.
constexpr double recentWindowSeconds = 1'209'600;
constexpr int recentResultsExamined = 80;
constexpr int recentFilesShown = 16;

bool isListedRecentPath(const QString &path)
{
    if (path.isEmpty() || path.contains(QStringLiteral("/Library/")) || path.contains(QStringLiteral("/.")))
        return false;
    if (QFileInfo(path).suffix() == QStringLiteral("app"))
        return false;
    // Follows a link, as the file's user would: a link to a folder is a folder.
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

void ExtrasSource::startRecentQuery()
{
    RecentFilesQuery *query = platform_.recentFiles.get();
    if (!query || query->isRunning())
        return;
    if (!recentObserving_) {
        recentObserving_ = true;
        query->configure(Date{platform_.clock().seconds - recentWindowSeconds});
        query->updated = [self = QPointer<ExtrasSource>(this)] {
            if (self)
                self->collectRecent();
        };
    }
    query->start();
}

void ExtrasSource::stopRecentQuery()
{
    if (platform_.recentFiles)
        platform_.recentFiles->stop();
}

void ExtrasSource::collectRecent()
{
    if (!platform_.recentFiles)
        return;
    const QList<RecentResult> results = platform_.recentFiles->results();
    QList<DesktopItem> list;
    const qsizetype examined = std::min<qsizetype>(results.size(), recentResultsExamined);
    for (qsizetype i = 0; i < examined && list.size() < recentFilesShown; ++i) {
        const RecentResult &result = results.at(i);
        if (!isListedRecentPath(result.path))
            continue;
        DesktopItem item;
        item.path = result.path;
        item.name = QFileInfo(result.path).fileName();
        item.kind = DesktopItem::kindFile.toString();
        item.icon = cachedIcon(item.path, item.name, item.kind);
        item.date = result.lastUsed;
        list.append(std::move(item));
    }
    if (list == recent_)
        return;
    recent_ = list;
    if (active())
        send(msg::RecentFiles{std::move(list)});
}

} // namespace kest
