#pragma once

#include "protocol/json/date.h"
#include "protocol/model/file_records.h"
#include "sources/bookmarks/browser.h"

#include <optional>

namespace kest {

// The bookmark component as the server uses it: the process-wide chosen browser and the
// operations on that browser's bookmarks. Everything runs on the main thread except
// readBookmarks and bookmarksReadable, which are blocking and may run on any thread,
// also while another read is running.
class BookmarkReader {
public:
    virtual ~BookmarkReader() = default;

    // The chosen browser; the first use loads it from the preference "bookmarkBrowser".
    virtual std::optional<Browser> bookmarkBrowser() const = 0;
    // Replaces the chosen browser (after loading it when that has not happened yet). The
    // preference is the caller's to write.
    virtual void setBookmarkBrowser(std::optional<Browser> browser) = 0;

    virtual QList<Browser> installed() const = 0;
    virtual std::optional<Date> bookmarksFileDate() const = 0;
    virtual QList<Bookmark> readBookmarks() const = 0;
    virtual bool bookmarksReadable() const = 0;
    virtual void openBookmark(const QString &address) = 0;
};

} // namespace kest
