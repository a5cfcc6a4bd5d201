#pragma once

#include "protocol/model/file_records.h"
#include "sources/bookmarks/chrome_favicons.h"

#include <QJsonObject>

#include <functional>
#include <optional>

namespace kest {

// The profile whose bookmarks are read: the last used one named in "Local State" (whether
// or not it exists), else the entry of the data folder whose "Bookmarks" changed last
// (the first listed among equals), else "Default".
QString chromeProfileFolder(const QString &dataFolder);
// The profile a "Local State" file's bytes name as the last used one.
std::optional<QString> chromeLastUsedProfile(const QByteArray &localState);

// The children of the bookmarks bar in a "Bookmarks" file's bytes; empty when the file
// does not hold a bar. `favicons` is asked only for a bar that was found.
QList<Bookmark> chromeBookmarkBar(const QByteArray &bookmarksFile, const std::function<FaviconMap()> &favicons);

// One node of the file: a folder, a link with its icon, or none when a required key is
// missing (the node's subtree goes with it).
std::optional<Bookmark> chromeBookmark(const QJsonObject &node, const FaviconMap &icons);

} // namespace kest
