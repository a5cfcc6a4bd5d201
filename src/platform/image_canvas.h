#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace kest {

// The picture smoothly scaled over the whole of a new canvas of the given size and format,
// filled with the background first; a null image when the canvas cannot be made.
// QImage only, so safe on any thread.
QImage drawnOnCanvas(const QImage &image, QSize size, QImage::Format format, const QColor &background);

} // namespace kest
