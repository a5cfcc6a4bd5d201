/*
 * Builds both bookmark paths from a home and a configuration folder.
 */
#include "sources/bookmarks/bookmark_locations.h"

#include <QDir>
#include <QStandardPaths>

namespace kest {

BookmarkLocations BookmarkLocations::under(const QString &home, const QString &configHome)
{
    return {configHome + QStringLiteral("/google-chrome"), home + QStringLiteral("/Library/Safari/Bookmarks.plist")};
}

const BookmarkLocations &BookmarkLocations::standard()
{
    // Initialised once even when several threads arrive together, and never changed, so the
    // reference can be shared.
    static const BookmarkLocations locations =
        under(QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return locations;
}

} // namespace kest
