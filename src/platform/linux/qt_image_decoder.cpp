/*
 * Decodes a picture file into an image that fits a square of the requested size, or a null image
 * on failure. decode() checks the path, tries Qt's readers and turns to libheif only when they
 * give nothing. The Qt path asks the reader to shrink while reading, whereas the libheif path
 * decodes at full size, copies the pixels into a QImage and shrinks that.
 */
#include "platform/linux/qt_image_decoder.h"

#include "platform/linux/heif_library.h"

#include <QFile>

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
    // 4000x3000 with a limit of 1000 is read as 1000x750. A very thin picture would lose a side:
    // 10000x2 with a limit of 100 gives 100x0, which expandedTo raises to 100x1.
    if (stored.isValid() && qMax(stored.width(), stored.height()) > maxPixelSize)
        reader.setScaledSize(stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    // Still bounds the result when the reader could not tell the size beforehand.
    return fittedInto(reader.read(), QSize(maxPixelSize, maxPixelSize));
}

QImage QtImageDecoder::decode(const QString &path, int maxPixelSize)
{
    // Only regular files: opening a pipe would wait for a writer, and libheif loops on a
    // folder.
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted.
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
    // Only what starts like a HEIF file goes to the parser: an "ftyp" box first (the library
    // is loaded at the first such file), and a brand libheif supports.
    QFile header(path);
    if (!header.open(QIODevice::ReadOnly))
        return {};
    const QByteArray start = header.read(12);
    header.close();
    // Bytes 0 to 3 hold the box's size, 4 to 7 its type and 8 to 11 the main brand, so 12 bytes
    // are enough for both checks.
    if (start.size() < 12 || start.mid(4, 4) != "ftyp")
        return {};
    const HeifLibrary *heif = HeifLibrary::get();
    if (!heif
        || heif->checkFiletype(reinterpret_cast<const uint8_t *>(start.constData()), int(start.size()))
               != heif_filetype_yes_supported)
        return {};
    // The owners declared from here on are destroyed in reverse order: decoded image, handle, then
    // context.
    const std::unique_ptr<heif_context, decltype(heif->contextFree)> context(heif->contextAlloc(),
                                                                            heif->contextFree);
    if (!context)
        return {};

    const QByteArray file = QFile::encodeName(path);
    if (heif->readFromFile(context.get(), file.constData(), nullptr).code != heif_error_Ok)
        return {};

    heif_image_handle *rawHandle = nullptr;
    if (heif->primaryImageHandle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image_handle, decltype(heif->handleRelease)> handle(rawHandle, heif->handleRelease);
    const qint64 width = heif->handleWidth(handle.get());
    const qint64 height = heif->handleHeight(handle.get());
    // Refuses by the stated size, before any pixels are decoded. 8192x8192 at 4 bytes a pixel is
    // exactly the limit and still passes.
    if (width < 1 || height < 1 || width * height * 4 > allocationLimit)
        return {};

    // Decoding applies the file's rotation and mirroring.
    heif_image *rawImage = nullptr;
    if (heif->decodeImage(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image, decltype(heif->imageRelease)> decoded(rawImage, heif->imageRelease);

    int stride = 0;
    const uint8_t *pixels = heif->planeReadonly(decoded.get(), heif_channel_interleaved, &stride);
    const int w = heif->imageWidth(decoded.get(), heif_channel_interleaved);
    const int h = heif->imageHeight(decoded.get(), heif_channel_interleaved);
    // A stride below 4 bytes a pixel would let the copy below read beyond a row.
    if (!pixels || w < 1 || h < 1 || stride < w * 4)
        return {};
    QImage image(w, h, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    // Goes row by row because the source rows may be padded: stride can be larger than w * 4.
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), pixels + qint64(y) * stride, size_t(w) * 4);
    return fittedInto(image, QSize(maxPixelSize, maxPixelSize));
}

} // namespace kest
