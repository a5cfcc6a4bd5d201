#pragma once

#include <QString>

namespace kest {

// Where the browsers keep their bookmarks.
struct BookmarkLocations {
    QString chromeDataFolder;    // "Local State" and one folder per profile
    QString safariBookmarksFile; // a property list

    // Chrome's folder below the XDG configuration folder, Safari's file below the home folder.
    static BookmarkLocations under(const QString &home, const QString &configHome);
    // The current user's, worked out once.
    static const BookmarkLocations &standard();
};

} // namespace kest
