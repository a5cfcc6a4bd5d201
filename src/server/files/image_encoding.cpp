/*
 * Encodes images in memory as PNG or JPEG. The public functions choose format and quality and end
 * in one shared encoder, which turns a null image into an empty result, so callers can pass on a
 * failed rendering unchecked.
 */
#include "server/files/image_encoding.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace kest {

namespace {

std::optional<QByteArray> encode(const QImage &image, const char *format, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the writer at its default.
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        return std::nullopt;
    return data;
}

} // namespace

std::optional<QByteArray> pngData(const QImage &image)
{
    return encode(image, "png", -1);
}

std::optional<QByteArray> jpegData(const QImage &image, int quality)
{
    // A null image also goes this way, since encode rejects it.
    if (image.isNull() || !image.hasAlphaChannel())
        return encode(image, "jpeg", quality);
    QImage opaque(image.size(), QImage::Format_RGB32);
    if (opaque.isNull())
        return std::nullopt;
    // The white must be there before the image is drawn over it: a half-transparent black pixel
    // then comes out mid grey.
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    return encode(opaque, "jpeg", quality);
}

std::optional<QByteArray> thumbnailPNG(const QImage &rendered)
{
    return pngData(rendered);
}

std::optional<QByteArray> quickLookJPEG(const QImage &rendered)
{
    return jpegData(rendered, 85);
}

std::optional<QByteArray> downscaledJPEG(const QString &path, int maxPixelSize, int quality, ImageDecoder &decoder)
{
    return jpegData(decoder.decode(path, maxPixelSize), quality);
}

} // namespace kest
