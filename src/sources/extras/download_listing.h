#pragma once

#include "protocol/json/date.h"
#include "protocol/model/file_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// The downloads panel shows this many of the newest entries.
inline constexpr int downloadsShown = 12;

// One entry of the Downloads folder as the worker read it.
struct DownloadEntry {
    QString path;
    Date added;                // when it entered the folder; the distant past when unknown
    std::optional<qint64> size; // none for folders and unreadable entries
    bool inProgress = false;
    bool folder = false;
};

// A download still being written: its extension, in any case, is one a browser or a
// download tool gives a partial file.
bool isDownloadInProgress(const QString &path);

// The entry of one path, read without following a symbolic link. Linux records no moment
// of addition: the status-change time stands for it, which a move into the folder sets
// (the birth time would keep the file's creation elsewhere).
DownloadEntry readDownloadEntry(const QString &path);

// The newest `downloadsShown` visible entries of the folder, newest first, entries added at
// the same moment in listing order; an unreadable folder gives none. Blocking.
QList<DownloadEntry> newestDownloads(const QString &folder);

// The name shown for an entry: in-progress files drop their partial extension.
QString downloadName(const DownloadEntry &entry);
// "downloading", "folder" or "file".
QString downloadKind(const DownloadEntry &entry);

} // namespace kest
