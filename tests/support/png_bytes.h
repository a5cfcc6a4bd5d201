#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace kest::test {

// The PNG file of a picture of the given size filled with red.
inline QByteArray redPng(int width, int height, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace kest::test
