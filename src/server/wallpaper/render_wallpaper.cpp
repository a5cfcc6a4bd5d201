/*
 * Decodes a local picture, finds the scale at which it covers the canvas, cuts out and scales the
 * visible part, draws it and encodes the canvas. A step that fails ends the work with none.
 */
#include "server/wallpaper/render_wallpaper.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

namespace kest {

std::optional<QByteArray> renderWallpaperJPEG(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    QImageReader reader(url.toLocalFile());
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;

    QImage canvas(wallpaperSize, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    // A new QImage has uninitialised pixels, which would show through transparent parts of the
    // picture.
    canvas.fill(Qt::transparent);

    const double w = image.width(), h = image.height();
    // The larger ratio covers both axes. A 4000 x 2000 picture has ratios 0.683 and 1.024, so it
    // becomes 4096 x 2048 with its origin at (-682, 0).
    const double s = std::max(wallpaperSize.width() / w, wallpaperSize.height() / h);
    const QPointF origin((wallpaperSize.width() - w * s) / 2, (wallpaperSize.height() - h * s) / 2);
    // Only the part of the picture that stays visible is scaled, with a filter that
    // averages when it shrinks: a panorama scaled whole could need gigabytes.
    const QRectF visible(-origin.x() / s, -origin.y() / s, wallpaperSize.width() / s, wallpaperSize.height() / s);
    // Rounded outward to whole pixels so that no edge stays bare, then kept inside the picture. In
    // the example this takes 2668 columns from x = 666.
    const QRect taken = visible.toAlignedRect() & image.rect();
    const QRectF target(origin.x() + taken.x() * s, origin.y() + taken.y() * s, taken.width() * s,
                        taken.height() * s);
    const QImage scaled = image.copy(taken).scaled(qRound(target.width()), qRound(target.height()),
                                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return std::nullopt;
    {
        // The block ends the painter before the canvas is encoded.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, scaled);
    }

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    if (!writer.write(canvas))
        return std::nullopt;
    return jpeg;
}

} // namespace kest
