#pragma once

#include "platform/image_decoder.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace kest {

// PNG with default settings; none for a null image or a failed encoding.
std::optional<QByteArray> pngData(const QImage &image);

// JPEG at `quality` (0 to 100). JPEG has no transparency: transparent parts come out white,
// as on paper. None for a null image or a failed encoding.
std::optional<QByteArray> jpegData(const QImage &image, int quality);

// The converters of a rendered thumbnail (null when nothing was rendered).
std::optional<QByteArray> thumbnailPNG(const QImage &rendered);  // thumbnail replies
std::optional<QByteArray> quickLookJPEG(const QImage &rendered); // preview pictures, quality 0.85

// The picture at `path` decoded afresh from its full image, turned upright, its longer side
// at most `maxPixelSize`, encoded as JPEG at `quality`; none when it cannot be decoded.
std::optional<QByteArray> downscaledJPEG(const QString &path, int maxPixelSize, int quality, ImageDecoder &decoder);

} // namespace kest
