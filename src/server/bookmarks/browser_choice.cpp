/*
 * Applies a new browser choice and starts a fresh bookmark read for it. A tablet's request is
 * checked in importBookmarks, which then goes through setBookmarkBrowser or, if the choice is
 * unchanged, only forces another read. The read finishes later, in finishBookmarkRead.
 */
#include "server/server.h"

#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "sources/bookmarks/bookmark_reader.h"

// The choice of the browser whose bookmarks are served: from the settings window's picker
// and from a tablet's import request.

namespace kest {

void Server::setBookmarkBrowser(std::optional<Browser> v)
{
    const std::optional<Browser> old = m_bookmarkBrowser;
    m_bookmarkBrowser = v;
    bookmarkBrowserDidSet(old);
    if (old != v)
        emit bookmarkBrowserChanged();
}

void Server::bookmarkBrowserDidSet(std::optional<Browser> old)
{
    if (m_bookmarkBrowser == old)
        return;
    // The reader must be switched before refreshBookmarks() below asks it for the file date.
    m_platform.bookmarks->setBookmarkBrowser(m_bookmarkBrowser);
    const QString key = QString::fromLatin1(prefkey::bookmarkBrowser);
    if (m_bookmarkBrowser)
        preferences().setValue(key, m_bookmarkBrowser->rawValue());
    else
        preferences().remove(key);
    // Forgets the date of the previous browser's file, which could otherwise match and make
    // refreshBookmarks() skip the read.
    setBookmarksDate(std::nullopt);
    setChromeReadable(true);
    if (!m_bookmarkBrowser) {
        setBookmarks({});
        broadcast(msg::Bookmarks{}); // also when the tablets had an empty list already
    }
    broadcast(bookmarkSourceMessage());
    refreshBookmarks();
}

void Server::importBookmarks(const std::optional<QString> &name)
{
    std::optional<Browser> target;
    if (name) {
        target = Browser::fromRawValue(*name);
        // Returns before anything is changed. A request without a name instead leaves target
        // empty, which clears the choice.
        if (!target || !m_platform.bookmarks->installed().contains(*target))
            return;
        // Set before the read starts, because finishBookmarkRead consumes it.
        setOpenSettingsIfUnreadable(true);
    } else {
        setOpenSettingsIfUnreadable(false);
    }
    if (target != m_bookmarkBrowser) {
        setBookmarkBrowser(target);
    } else {
        setBookmarksDate(std::nullopt);
        refreshBookmarks();
    }
}

Message Server::bookmarkSourceMessage() const
{
    BookmarkSource source;
    if (m_bookmarkBrowser)
        source.browser = m_bookmarkBrowser->rawValue();
    for (Browser b : m_platform.bookmarks->installed())
        source.installed.append(b.rawValue());
    source.readable = m_chromeReadable;
    return msg::BookmarkSource{source};
}

} // namespace kest
