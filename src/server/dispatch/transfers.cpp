#include "server/server.h"

#include "server/dispatch/dispatch_limits.h"
#include "server/dispatch/reply.h"
#include "server/files/preview_builder.h"

#include <QUuid>

// Previews, and the chunked transfers of preview files too large to travel inline. A
// transfer belongs to no link: any current link may fetch any registered identifier.

namespace kest {

void Server::preview(const QString &path, Wire &link)
{
    const QPointer<Wire> asker(&link);
    m_userInitiatedPool.start([this, asker, path, roots = desktop(), files = m_platform.files] {
        buildPreview(path, roots, files, [this, asker](PreviewData record) {
            // The transfer is registered even when the link is gone by then.
            dispatch::onMainThread(this, [this, asker, record = std::move(record)]() mutable {
                sendPreview(std::move(record), asker);
            });
        });
    });
}

void Server::sendPreview(PreviewData record, Wire *link)
{
    if (record.file && record.file->size() > dispatch::inlineFileLimit) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const Date at = now();
        setTransfers(pruneTransfers(transfers(), at));
        const qint64 size = record.file->size();
        insertTransfer(id, Transfer{*std::move(record.file), at});
        record.file.reset();
        record.transferID = id;
        record.transferSize = size;
    }
    if (link)
        link->send(msg::PreviewData{std::move(record)});
}

QHash<QString, Transfer> Server::pruneTransfers(const QHash<QString, Transfer> &transfers, Date now)
{
    QHash<QString, Transfer> fresh;
    for (auto it = transfers.cbegin(); it != transfers.cend(); ++it)
        if (now.seconds - it->at.seconds < dispatch::transferLifetimeSeconds)
            fresh.insert(it.key(), it.value());
    return fresh;
}

void Server::fetchChunk(const QString &id, qint64 offset, qint64 length, Wire &link)
{
    const auto found = m_transfers.constFind(id);
    if (found == m_transfers.cend())
        return;
    const qint64 size = found->data.size();
    if (offset < 0 || offset >= size)
        return;
    // Clamped before adding, so no length can overflow the end.
    const qint64 count = length < 2 ? 1 : std::min(length, dispatch::chunkLimit);
    const qint64 end = std::min(offset + count, size);
    // Cut and encoded on the link's thread, from the transfer's own bytes: the capture
    // keeps them alive even when this chunk ends the transfer.
    link.sendMade(end - offset, [id, offset, count = end - offset, data = found->data]() -> Message {
        return msg::Chunk{id, offset, QByteArray::fromRawData(data.constData() + offset, count)};
    });
    if (end == size)
        removeTransfer(id);
}

} // namespace kest
