/*
 * Shrinks a picture onto an opaque canvas, then encodes that canvas into a byte array in memory,
 * returning no value at the first step that fails.
 */
#include "sources/extras/jpeg_thumbnail.h"

#include "platform/image_canvas.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace kest {

std::optional<QByteArray> jpegThumbnail(const QImage &image, double maxEdge)
{
    if (image.isNull() || !std::isfinite(maxEdge) || maxEdge <= 0)
        return std::nullopt;
    const double longer = std::max(image.width(), image.height());
    const double scale = std::min(maxEdge / longer, 1.0);
    // The cast cuts fractions off: a 1000 x 3 picture with maxEdge 100 has scale 0.1 and height 0,
    // so it is refused below.
    const int width = static_cast<int>(image.width() * scale);
    const int height = static_cast<int>(image.height() * scale);
    if (width <= 0 || height <= 0)
        return std::nullopt;

    const QImage canvas = drawnOnCanvas(image, QSize(width, height), QImage::Format_RGB32, Qt::white);
    if (canvas.isNull())
        return std::nullopt;

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "JPEG", 80) || jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

} // namespace kest
