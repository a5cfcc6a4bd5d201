#include "sources/extras/extras_source.h"

#include "platform/user_folders.h"
#include "sources/extras/download_listing.h"

// The Downloads panel: the folder is read on the worker, the items are built and sent on the
// main thread.

namespace kest {

namespace {

// Past this many remembered icons, a changed downloads list starts the cache afresh.
constexpr qsizetype iconCacheLimit = 200;

} // namespace

void ExtrasSource::refreshDownloads()
{
    onWork([this, folders = platform_.folders] {
        const std::optional<QString> folder = folders ? folders->standard(UserFolders::Standard::Downloads)
                                                      : std::nullopt;
        if (!folder)
            return;
        QList<DownloadEntry> entries = newestDownloads(*folder);
        onMain([this, entries = std::move(entries)] { applyDownloads(entries); });
    });
}

void ExtrasSource::applyDownloads(const QList<DownloadEntry> &entries)
{
    QList<DesktopItem> list;
    list.reserve(entries.size());
    for (const DownloadEntry &entry : entries) {
        DesktopItem item;
        item.path = entry.path;
        item.name = downloadName(entry);
        item.kind = downloadKind(entry);
        item.icon = cachedIcon(entry.path, item.name,
                               (entry.folder ? DesktopItem::kindFolder : DesktopItem::kindFile).toString());
        item.size = entry.size;
        item.date = entry.added;
        list.append(std::move(item));
    }
    if (list == downloads_)
        return;
    downloads_ = list;
    if (iconCache_.size() > iconCacheLimit)
        iconCache_.clear();
    send(msg::Downloads{std::move(list)});
}

std::optional<QByteArray> ExtrasSource::cachedIcon(const QString &path, const QString &name, const QString &kind)
{
    if (const auto known = iconCache_.constFind(path); known != iconCache_.cend())
        return *known;
    std::optional<QByteArray> icon = platform_.itemIcon(path, name, kind);
    if (icon)
        iconCache_.insert(path, *icon);
    else
        iconCache_.remove(path);
    return icon;
}

} // namespace kest
