#include "platform/linux/qt_image_decoder.h"

#include <QFile>

#include <libheif/heif.h>

#include <cstring>
#include <sys/stat.h>
#include <memory>

namespace kest {

QImage fittedInto(const QImage &image, const QSize &box)
{
    if (image.isNull() || box.isEmpty())
        return {};
    if (image.width() <= box.width() && image.height() <= box.height())
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage readBounded(QImageReader &reader, int maxPixelSize)
{
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && qMax(stored.width(), stored.height()) > maxPixelSize)
        reader.setScaledSize(stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return fittedInto(reader.read(), QSize(maxPixelSize, maxPixelSize));
}

QtImageDecoder::QtImageDecoder()
{
    // Reference-counted in libheif; kept for the life of the process.
    heif_init(nullptr);
}

QImage QtImageDecoder::decode(const QString &path, int maxPixelSize)
{
    // Only regular files: opening a pipe would wait for a writer, and libheif loops on a
    // folder.
    struct stat st {};
    if (maxPixelSize < 1 || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    QImage image = decodeWithQt(path, maxPixelSize);
    if (image.isNull())
        image = decodeHeif(path, maxPixelSize);
    return fittedInto(image, QSize(maxPixelSize, maxPixelSize));
}

QImage QtImageDecoder::decodeWithQt(const QString &path, int maxPixelSize)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return {};
    return readBounded(reader, maxPixelSize);
}

QImage QtImageDecoder::decodeHeif(const QString &path, int maxPixelSize)
{
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                             &heif_context_free);
    if (!context)
        return {};
    // Only what starts like a HEIF file goes to the parser.
    QFile header(path);
    if (!header.open(QIODevice::ReadOnly))
        return {};
    const QByteArray start = header.read(12);
    header.close();
    if (start.size() < 12
        || heif_check_filetype(reinterpret_cast<const uint8_t *>(start.constData()), int(start.size()))
               != heif_filetype_yes_supported)
        return {};

    const QByteArray file = QFile::encodeName(path);
    if (heif_context_read_from_file(context.get(), file.constData(), nullptr).code != heif_error_Ok)
        return {};

    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, &heif_image_handle_release);
    const qint64 width = heif_image_handle_get_width(handle.get());
    const qint64 height = heif_image_handle_get_height(handle.get());
    if (width < 1 || height < 1 || width * height * 4 > allocationLimit)
        return {};

    // Decoding applies the file's rotation and mirroring.
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> decoded(rawImage, &heif_image_release);

    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (!pixels || w < 1 || h < 1 || stride < w * 4)
        return {};
    QImage image(w, h, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), pixels + qint64(y) * stride, size_t(w) * 4);
    return fittedInto(image, QSize(maxPixelSize, maxPixelSize));
}

} // namespace kest
