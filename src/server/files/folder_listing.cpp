/*
 * Turns a folder into sorted list items. The path must pass the path rule before anything is read;
 * the entries are then keyed, sorted and cut, and icons are made last, so that the costly step
 * runs just for the entries that are kept.
 */
#include "server/files/folder_listing.h"

#include "server/files/desktop_item.h"
#include "server/files/directory_entries.h"
#include "server/files/path_rule.h"

#include <algorithm>

namespace kest {

namespace {

// Code points, not UTF-16 units: the two orders differ for characters beyond U+FFFF.
QList<uint> sortKey(const QString &path)
{
    return lastPathComponent(path).toLower().normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

bool folderFirstOrder(const ListedEntry &a, const ListedEntry &b)
{
    if (a.isFolder != b.isFolder)
        return a.isFolder;
    return sortKey(a.path) < sortKey(b.path);
}

QList<DesktopItem> listFolderEntries(const QString &path, const QList<DesktopItem> &roots,
                                     const FileServices &services)
{
    // From here on the standardised path is used, not the text the caller sent.
    const auto folder = allowedPath(path, roots);
    if (!folder)
        return {};
    const auto entries = listDirectory(*folder);
    if (!entries)
        return {};

    struct Keyed {
        ListedEntry entry;
        QList<uint> key;
    };
    QList<Keyed> keyed;
    keyed.reserve(entries->size());
    for (const DirectoryEntry &e : *entries) {
        // An entry whose kind could not be read counts as a file.
        const bool isFolder = e.isDirectory.value_or(false) && !e.isPackage.value_or(false);
        keyed.append({{e.path, isFolder}, sortKey(e.path)});
    }
    // The same order as folderFirstOrder, with each key computed once.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.entry.isFolder != b.entry.isFolder)
            return a.entry.isFolder;
        return a.key < b.key;
    });
    // Cutting after the sort favours folders: 280 folders and 100 files leave all 280 folders and
    // the first 20 files.
    if (keyed.size() > maxFolderEntries)
        keyed.resize(maxFolderEntries);

    QList<DesktopItem> items;
    items.reserve(keyed.size());
    for (const Keyed &k : keyed) {
        const QStringView kind = k.entry.isFolder ? DesktopItem::kindFolder : DesktopItem::kindFile;
        items.append(makeDesktopItem(k.entry.path, lastPathComponent(k.entry.path), kind.toString(), services));
    }
    return items;
}

} // namespace kest
