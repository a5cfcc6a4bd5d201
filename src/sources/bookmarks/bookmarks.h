#pragma once

#include "protocol/json/date.h"
#include "protocol/model/file_records.h"
#include "sources/bookmarks/bookmark_locations.h"
#include "sources/bookmarks/browser.h"

#include <QDir>

#include <optional>

// The bookmarks bar of the chosen browser. Callers pass the chosen browser as it is at the
// moment of the call (BookmarkBrowser::get). Every failure gives an empty or absent result.
// The set of bookmarked addresses is bookmarkUrls (file_records.h).

namespace kest {

class ApplicationLauncher;

// The modification date of the browser's bookmarks file; none without a browser or a date.
// Reads metadata only: fit for the main thread.
std::optional<Date> bookmarksFileDate(const BookmarkLocations &where, std::optional<Browser> browser);

// The bookmarks bar, with Chrome's favicons on Chrome's links. Blocking: call it off the
// main thread. Thread-safe.
QList<Bookmark> readBookmarks(const BookmarkLocations &where, std::optional<Browser> browser,
                              const QString &tempFolder = QDir::tempPath());

// Whether the browser's bookmark data can be read at all: Chrome's folder can be listed,
// Safari's file can be read; true without a browser. Thread-safe.
bool bookmarksReadable(const BookmarkLocations &where, std::optional<Browser> browser);

// Opens the address in the browser, on its own, as the browser's one argument. Nothing
// happens without a browser, for an address that is not absolute with a scheme, or when
// the browser is not installed; the outcome is not awaited. Main thread.
void openBookmark(ApplicationLauncher &apps, std::optional<Browser> browser, const QString &address);

} // namespace kest
