#pragma once

#include "protocol/model/file_records.h"
#include "server/files/file_services.h"

#include <QList>
#include <QSize>

#include <functional>

namespace kest {

struct PreviewLimits {
    // The seven picture formats travel as they are up to this size.
    static constexpr qint64 rawPictureBytes = 40'000'000;
    // Other pictures are re-encoded with their longer side at most this.
    static constexpr int convertedPictureSide = 6000;
    static constexpr int convertedPictureQuality = 92;
    // Other files travel whole up to this size.
    static constexpr qint64 otherFileBytes = 30'000'000;
};

// Rendered pictures, in pixels (points at scale 2).
inline constexpr QSize audioCoverPixels{1200, 1200};
inline constexpr QSize documentPicturePixels{1800, 2400};
inline constexpr QSize thumbnailPixels{160, 160};

// The preview record of one file, by its type (from the extension): a refusal note, the
// facts for streaming audio or video, a video note, the picture's own bytes, a re-encoded
// JPEG, or the file's bytes and a rendered picture. Blocking; any thread.
PreviewData makePreview(const QString &path, const QList<DesktopItem> &roots, const FileServices &services);

// The same, handed to `completion` exactly once, on the calling thread.
void buildPreview(const QString &path, const QList<DesktopItem> &roots, const FileServices &services,
                  const std::function<void(PreviewData)> &completion);

// The PNG thumbnail (160 x 160 pixels at most) of one file for a `thumbnail` reply; none
// when the path rule refuses the path or nothing renders. Blocking; any thread.
std::optional<QByteArray> fileThumbnailPNG(const QString &path, const QList<DesktopItem> &roots,
                                           const FileServices &services);

} // namespace kest
