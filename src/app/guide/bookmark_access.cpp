/*
 * Forwards the guide's questions to the server and the server's change signals to the guide. It
 * keeps only a reference, so the server must outlive it.
 */
#include "app/guide/bookmark_access.h"

#include "server/server.h"

namespace kest {

ServerBookmarkAccess::ServerBookmarkAccess(Server &server, QObject *parent)
    : BookmarkAccess(parent)
    , server_(server)
{
    connect(&server, &Server::chromeReadableChanged, this, &BookmarkAccess::readableChanged);
    connect(&server, &Server::bookmarkBrowserChanged, this, &BookmarkAccess::browserChanged);
}

bool ServerBookmarkAccess::readable() const
{
    return server_.chromeReadable();
}

std::optional<Browser> ServerBookmarkAccess::browser() const
{
    return server_.bookmarkBrowser();
}

void ServerBookmarkAccess::readAgain()
{
    // Without a stored date, the refresh cannot take the file for unchanged.
    server_.setBookmarksDate(std::nullopt);
    server_.refreshBookmarks();
}

} // namespace kest
