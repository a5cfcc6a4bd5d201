#include "server/server.h"

#include "platform/file_opener.h"
#include "server/dispatch/dispatch_limits.h"
#include "server/dispatch/reply.h"
#include "server/files/folder_listing.h"
#include "server/files/path_rule.h"
#include "server/files/preview_builder.h"
#include "server/files/range_reader.h"

// The file requests. Each background job takes the sidebar as read on the main thread when
// the request arrived, and the file services, by value.

namespace kest {

// The opener gets the address of the path the rule admitted, never the text as sent.
void Server::openPath(const QString &path)
{
    if (!m_platform.fileOpener)
        return;
    if (const auto admitted = allowedPath(path, desktop()))
        m_platform.fileOpener->open(QUrl::fromLocalFile(*admitted));
}

void Server::revealPath(const QString &path)
{
    if (!m_platform.fileOpener)
        return;
    if (const auto admitted = allowedPath(path, desktop()))
        m_platform.fileOpener->reveal(QUrl::fromLocalFile(*admitted));
}

void Server::listFolder(const QString &path, Wire &link)
{
    const QPointer<Wire> asker(&link);
    m_userInitiatedPool.start([this, asker, path, roots = desktop(), files = m_platform.files] {
        QList<DesktopItem> items = listFolderEntries(path, roots, files);
        dispatch::onMainThread(this, [asker, path, items = std::move(items)] {
            dispatch::reply(asker, msg::Folder{path, items});
        });
    });
}

void Server::thumbnails(const QList<QString> &paths, Wire &link)
{
    const QPointer<Wire> asker(&link);
    const QList<DesktopItem> roots = desktop();
    for (const QString &path : paths.mid(0, dispatch::thumbnailBatch)) {
        if (!isAllowedPath(path, roots))
            continue;
        // All at once, answered in the order they finish.
        m_thumbnailPool.start([this, asker, path, roots, files = m_platform.files] {
            std::optional<QByteArray> png = fileThumbnailPNG(path, roots, files);
            if (!png)
                return;
            dispatch::onMainThread(this, [asker, path, png = std::move(*png)] {
                dispatch::reply(asker, msg::Thumbnail{path, png});
            });
        });
    }
}

void Server::readRange(const QString &path, qint64 offset, qint64 length, Wire &link)
{
    const QPointer<Wire> asker(&link);
    m_userInitiatedPool.start([this, asker, path, offset, length, roots = desktop(), files = m_platform.files] {
        std::optional<QByteArray> data = readFileRange(path, offset, length, roots, files);
        if (!data)
            return;
        dispatch::onMainThread(this, [asker, path, offset, data = std::move(*data)] {
            dispatch::reply(asker, msg::RangeData{path, offset, data});
        });
    });
}

} // namespace kest
