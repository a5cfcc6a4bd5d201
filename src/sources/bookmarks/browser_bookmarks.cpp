/*
 * Binds the free bookmark functions to one set of locations, one launcher and one temporary
 * folder. The browser is taken from chosen_ at each call, so a changed choice takes effect at the
 * next one.
 */
#include "sources/bookmarks/browser_bookmarks.h"

#include "sources/bookmarks/bookmarks.h"

namespace kest {

// chosen_ is built from the member, because the parameter has already been moved from and is null
// by then.
BrowserBookmarks::BrowserBookmarks(BookmarkLocations where, std::shared_ptr<const Preferences> preferences,
                                   std::shared_ptr<ApplicationLauncher> apps, QString tempFolder)
    : where_(std::move(where))
    , preferences_(std::move(preferences))
    , chosen_(*preferences_)
    , apps_(std::move(apps))
    , tempFolder_(std::move(tempFolder))
{
}

QList<Browser> BrowserBookmarks::installed() const
{
    return Browser::installed(*apps_);
}

std::optional<Date> BrowserBookmarks::bookmarksFileDate() const
{
    // Without the kest:: prefix the name would find this member, which hides the free function.
    return kest::bookmarksFileDate(where_, chosen_.get());
}

QList<Bookmark> BrowserBookmarks::readBookmarks() const
{
    return kest::readBookmarks(where_, chosen_.get(), tempFolder_);
}

bool BrowserBookmarks::bookmarksReadable() const
{
    return kest::bookmarksReadable(where_, chosen_.get());
}

void BrowserBookmarks::openBookmark(const QString &address)
{
    kest::openBookmark(*apps_, chosen_.get(), address);
}

} // namespace kest
