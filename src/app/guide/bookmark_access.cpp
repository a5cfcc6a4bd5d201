#include "app/guide/bookmark_access.h"

#include "server/bookmarks/settings_pane.h"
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
    server_.setBookmarksDate(std::nullopt);
    server_.refreshBookmarks();
}

void ServerBookmarkAccess::openDiskAccessSettings()
{
    if (server_.platform().openSettingsPane)
        server_.platform().openSettingsPane(fullDiskAccessPane());
}

} // namespace kest
