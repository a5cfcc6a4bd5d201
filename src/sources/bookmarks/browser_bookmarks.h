/*
 * Offers the chosen browser's bookmarks through the BookmarkReader interface, together with the
 * choice itself. The choice is read and written through chosen_, which works on the shared
 * preferences, while the other calls combine it with the locations, the launcher or the temporary
 * folder fixed at construction.
 */
#pragma once

#include "sources/bookmarks/bookmark_browser.h"
#include "sources/bookmarks/bookmark_locations.h"
#include "sources/bookmarks/bookmark_reader.h"

#include <QDir>

#include <memory>

namespace kest {

class ApplicationLauncher;
class Preferences;

// The browsers' own files, read afresh at every call.
class BrowserBookmarks final : public BookmarkReader {
public:
    // `apps` is used on the main thread only.
    BrowserBookmarks(BookmarkLocations where, std::shared_ptr<const Preferences> preferences,
                     std::shared_ptr<ApplicationLauncher> apps, QString tempFolder = QDir::tempPath());

    std::optional<Browser> bookmarkBrowser() const override { return chosen_.get(); }
    void setBookmarkBrowser(std::optional<Browser> browser) override { chosen_.set(browser); }

    QList<Browser> installed() const override;
    std::optional<Date> bookmarksFileDate() const override;
    QList<Bookmark> readBookmarks() const override;
    bool bookmarksReadable() const override;
    void openBookmark(const QString &address) override;

private:
    const BookmarkLocations where_;
    // Must stay declared before chosen_: members are initialised in declaration order, and chosen_
    // is built by dereferencing this pointer.
    const std::shared_ptr<const Preferences> preferences_;
    BookmarkBrowser chosen_; // reads preferences_
    const std::shared_ptr<ApplicationLauncher> apps_;
    const QString tempFolder_;
};

} // namespace kest
