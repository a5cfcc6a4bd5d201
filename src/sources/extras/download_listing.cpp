#include "sources/extras/download_listing.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace kest {

bool isDownloadInProgress(const QString &path)
{
    static const QStringList partialExtensions = {QStringLiteral("crdownload"), QStringLiteral("download"),
                                                  QStringLiteral("part"), QStringLiteral("partial")};
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    return partialExtensions.contains(name.mid(dot + 1).toLower());
}

DownloadEntry readDownloadEntry(const QString &path)
{
    DownloadEntry entry;
    entry.path = path;
    entry.added = Date::distantPast();
    entry.inProgress = isDownloadInProgress(path);
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return entry;
    entry.added = Date::fromUnix(double(status.st_ctim.tv_sec) + double(status.st_ctim.tv_nsec) / 1e9);
    // Linux has no packages: every directory is a plain folder.
    const bool directory = S_ISDIR(status.st_mode);
    entry.folder = directory && !entry.inProgress;
    // A directory's own size (a block of entries) is no size the user knows.
    if (!directory)
        entry.size = qint64(status.st_size);
    return entry;
}

QList<DownloadEntry> newestDownloads(const QString &folder)
{
    QList<DownloadEntry> entries;
    // No QDir::Hidden: names that begin with a dot stay out. System keeps broken links.
    QDirIterator listing(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (listing.hasNext())
        entries.append(readDownloadEntry(listing.next()));
    std::stable_sort(entries.begin(), entries.end(), [](const DownloadEntry &a, const DownloadEntry &b) {
        return a.added.seconds > b.added.seconds;
    });
    if (entries.size() > downloadsShown)
        entries.resize(downloadsShown);
    return entries;
}

QString downloadName(const DownloadEntry &entry)
{
    const QFileInfo info(entry.path);
    const QString name = info.fileName();
    if (!entry.inProgress)
        return name;
    return name.left(name.lastIndexOf(u'.'));
}

QString downloadKind(const DownloadEntry &entry)
{
    if (entry.inProgress)
        return DesktopItem::kindDownloading.toString();
    return (entry.folder ? DesktopItem::kindFolder : DesktopItem::kindFile).toString();
}

} // namespace kest
