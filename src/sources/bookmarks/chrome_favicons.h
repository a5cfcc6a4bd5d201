#pragma once

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QString>

namespace kest {

// Favicon image bytes, exactly as Chrome stores them, by page address and by host name.
using FaviconMap = QHash<QString, QByteArray>;

// The second key of an address in a favicon map: its host, or the address itself when it
// has none. Used both when the map is filled and when it is looked up.
QString faviconHostKey(const QString &address);

// The icons of at most 64 pixels of a Chrome profile, the widest for each key. Chrome keeps
// its database open, so a copy is read: it lives in a private folder made below `tempParent`
// and is gone, with any side files, when this returns. Empty on any failure.
FaviconMap chromeFavicons(const QString &profileFolder, const QString &tempParent = QDir::tempPath());

} // namespace kest
