/*
 * Turns what a player reports about its current item into a JPEG within a given edge length.
 * fetchArtwork picks a route by the item's `app`: raw picture bytes, an address the player names,
 * or a thumbnail address built from a page address. The routes meet in artworkFromPicture, so a
 * picture is decoded and re-encoded whichever way it came. Nothing is kept between calls, and a
 * step that gives nothing ends its route with none.
 */
#include "sources/media/player_artwork.h"

#include "platform/file_reading.h"
#include "sources/extras/jpeg_thumbnail.h"
#include "sources/media/player_scripts.h"

#include <QImage>
#include <QUrlQuery>

namespace kest {

std::optional<QByteArray> artworkFromPicture(const QByteArray &bytes, double maxEdge)
{
    if (bytes.isEmpty())
        return std::nullopt;
    return jpegThumbnail(QImage::fromData(bytes), maxEdge);
}

std::optional<QByteArray> artworkFromAddress(const QUrl &address, const ArtworkDownloader &downloader, double maxEdge)
{
    if (address.isLocalFile()) {
        // A player names any path: a pipe would block the worker, a device never end.
        const std::optional<QByteArray> bytes = readRegularFile(address.toLocalFile(), downloader.options().maxBytes);
        return bytes ? artworkFromPicture(*bytes, maxEdge) : std::nullopt;
    }
    const std::optional<QByteArray> body = downloader.download(address);
    return body ? artworkFromPicture(*body, maxEdge) : std::nullopt;
}

std::optional<QUrl> videoThumbnailAddress(const QString &pageAddress, const QString &thumbnailHost)
{
    // The scheme is fixed here, so the setting supplies just a host and perhaps a port:
    // "host:8443" passes, while "host/x" has a path and "user@host" has user info, and both give
    // none.
    const QUrl host(QStringLiteral("https://") + thumbnailHost, QUrl::StrictMode);
    if (thumbnailHost.isEmpty() || !host.isValid() || host.host().isEmpty() || !host.path().isEmpty()
        || !host.userInfo().isEmpty())
        return std::nullopt;

    const QUrl page(pageAddress);
    if (!page.isValid())
        return std::nullopt;
    // Decoding comes before the character check below, so that check sees the real characters:
    // "v=a%2Fb" turns into "a/b" and is refused for its slash.
    const QList<std::pair<QString, QString>> items = QUrlQuery(page).queryItems(QUrl::FullyDecoded);
    const auto v = std::find_if(items.cbegin(), items.cend(), [](const auto &item) { return item.first == QLatin1String("v"); });
    if (v == items.cend() || v->second.isEmpty())
        return std::nullopt;
    for (const QChar c : v->second)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
            return std::nullopt;

    QUrl thumbnail = host;
    thumbnail.setPath(QStringLiteral("/vi/") + v->second + QStringLiteral("/hqdefault.jpg"));
    return thumbnail;
}

std::optional<QByteArray> fetchArtwork(const NowPlaying &item, ScriptRunner &runner,
                                       const ArtworkDownloader &downloader, const VideoPageSettings &video)
{
    if (item.app == QLatin1String("Music")) {
        const ScriptReply reply = runner.run(playerScripts::musicArtwork());
        return reply.ok ? artworkFromPicture(reply.data, playerArtworkEdge) : std::nullopt;
    }
    if (item.app == QLatin1String("Spotify")) {
        const QUrl address(runScript(runner, playerScripts::spotifyArtworkAddress()), QUrl::StrictMode);
        // artworkFromAddress would read a file address from disk, so it is turned away before that
        // call.
        if (address.isLocalFile())
            return std::nullopt; // the script names a picture on the web
        return artworkFromAddress(address, downloader, playerArtworkEdge);
    }
    if (item.app == QLatin1String("YouTube")) {
        // For this player `album` holds the page address, put there by readYouTube.
        const std::optional<QUrl> address = videoThumbnailAddress(item.album, video.thumbnailHost);
        return address ? artworkFromAddress(*address, downloader, videoArtworkEdge) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace kest
