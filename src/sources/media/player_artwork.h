#pragma once

#include "protocol/model/media_records.h"
#include "sources/media/artwork_downloader.h"
#include "sources/media/script_runner.h"
#include "sources/media/video_page_settings.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace kest {

// Longer edge of the artwork sent with a player's state.
inline constexpr double playerArtworkEdge = 400;
inline constexpr double videoArtworkEdge = 480;

// Picture bytes re-encoded as a JPEG no longer than `maxEdge`; none when they are no picture.
std::optional<QByteArray> artworkFromPicture(const QByteArray &bytes, double maxEdge);

// The picture at `address` (a regular local file, or HTTP(S) through the downloader) as
// artwork; both within the downloader's size limit.
std::optional<QByteArray> artworkFromAddress(const QUrl &address, const ArtworkDownloader &downloader,
                                             double maxEdge);

// The thumbnail of a video watch page: the page address's first "v" item, made only of
// letters, digits, "-" and "_", on the thumbnail host. None when the host is not set or
// the page address has no such item.
std::optional<QUrl> videoThumbnailAddress(const QString &pageAddress, const QString &thumbnailHost);

// The artwork of a scripted player's item by its `app`: Music's raw picture data, Spotify's
// cover address, the video page's thumbnail; none for anything else or on any failure.
// Blocking: for the media worker only.
std::optional<QByteArray> fetchArtwork(const NowPlaying &item, ScriptRunner &runner,
                                       const ArtworkDownloader &downloader, const VideoPageSettings &video);

} // namespace kest
