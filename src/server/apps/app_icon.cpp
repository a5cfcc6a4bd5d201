#include "server/apps/app_icon.h"

#include "platform/image_canvas.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace kest {

QByteArray appIconPNG(const QString &iconFile, int side)
{
    if (iconFile.isEmpty())
        return {};
    QImageReader reader(iconFile);
    // Vector icons are rendered at the target size rather than scaled from a small default.
    const QByteArray format = reader.format();
    if (format == "svg" || format == "svgz")
        reader.setScaledSize(QSize(side, side));
    const QImage icon = reader.read();
    if (icon.isNull())
        return {};

    const QImage canvas = drawnOnCanvas(icon, QSize(side, side), QImage::Format_RGBA8888, Qt::transparent);
    if (canvas.isNull())
        return {};

    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !canvas.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace kest
