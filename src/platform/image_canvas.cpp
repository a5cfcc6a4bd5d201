/*
 * Paints a picture onto a fresh canvas, stretched to its size.
 */
#include "platform/image_canvas.h"

#include <QPainter>

namespace kest {

QImage drawnOnCanvas(const QImage &image, QSize size, QImage::Format format, const QColor &background)
{
    QImage canvas(size, format);
    if (canvas.isNull())
        return canvas;
    canvas.fill(background);
    {
        // The inner scope ends the painter before the canvas is returned.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), image);
    }
    return canvas;
}

} // namespace kest
