#include "server/apps/app_icon.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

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

    QImage canvas(side, side, QImage::Format_RGBA8888);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, side, side), icon);
    }

    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !canvas.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace kest
