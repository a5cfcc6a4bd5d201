#include "server/server.h"

#include "server/bookmarks/settings_pane.h"

#include "sources/bookmarks/bookmark_reader.h"

#include <QCoreApplication>
#include <QPointer>

// Reading the chosen browser's bookmarks when they may have changed, and serving them.

namespace kest {

void Server::refreshBookmarks()
{
    if (!m_bookmarkBrowser)
        return;
    const std::optional<Date> date = m_platform.bookmarks->bookmarksFileDate();
    if (sameValue(date, m_bookmarksDate) && !m_bookmarks.isEmpty())
        return;
    setBookmarksDate(date);
    // Reads may overlap; their results are applied in the order they finish.
    m_utilityPool.start([reader = std::shared_ptr<const BookmarkReader>(m_platform.bookmarks),
                         self = QPointer<Server>(this)] {
        QList<Bookmark> list = reader->readBookmarks();
        const bool readable = reader->bookmarksReadable();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, readable, list = std::move(list)]() mutable {
                if (self)
                    self->finishBookmarkRead(readable, std::move(list));
            },
            Qt::QueuedConnection);
    });
}

void Server::finishBookmarkRead(bool readable, QList<Bookmark> list)
{
    if (readable != m_chromeReadable) {
        setChromeReadable(readable);
        broadcast(bookmarkSourceMessage());
    }
    if (m_openSettingsIfUnreadable) {
        setOpenSettingsIfUnreadable(false); // one import request opens the guide at most once
        if (!readable) {
            if (m_platform.openSettingsPane)
                m_platform.openSettingsPane(fullDiskAccessPane());
            if (m_showBookmarkImportGuide)
                m_showBookmarkImportGuide();
            setBookmarksDate(std::nullopt);
        }
    } else if (!readable) {
        setBookmarksDate(std::nullopt); // read again at the next refresh
    }
    if (!sameValue(list, m_bookmarks)) {
        setBookmarks(std::move(list));
        broadcast(msg::Bookmarks{m_bookmarks});
    }
}

void Server::openURL(const QString &address)
{
    if (bookmarkUrls(m_bookmarks).contains(address))
        m_platform.bookmarks->openBookmark(address);
}

} // namespace kest
