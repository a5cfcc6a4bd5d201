#pragma once

#include "protocol/model/file_records.h"
#include "server/files/file_services.h"

#include <QList>

namespace kest {

// A listing never holds more entries than this.
constexpr int maxFolderEntries = 300;

struct ListedEntry {
    QString path;
    bool isFolder = false;
};

// Whether `a` comes before `b`: folders before files, then by lower-cased name in composed
// (NFC) form, code point by code point. Equal keys: false, so a stable sort keeps the
// folder's own order.
bool folderFirstOrder(const ListedEntry &a, const ListedEntry &b);

// The entries of a folder as list items, folders first, at most 300 (cut after sorting);
// empty when the path rule refuses the path or the folder cannot be read. Blocking.
QList<DesktopItem> listFolderEntries(const QString &path, const QList<DesktopItem> &roots,
                                     const FileServices &services);

} // namespace kest
