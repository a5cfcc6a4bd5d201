/*
 * Chooses how to make a thumbnail from the MIME type that the file's name suggests, without
 * looking at the content. Every route first works to the longer side of the requested box, then
 * fits the picture into the box itself. A null image means that no thumbnail could be made.
 */
#include "platform/linux/linux_thumbnail_generator.h"

#include "platform/linux/audio_cover.h"
#include "platform/linux/qt_image_decoder.h"
#include "platform/linux/shared_mime_file_types.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace kest {

namespace {

QImage decodeBytes(const QByteArray &bytes, int maxPixelSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The reader opens the buffer itself, and the buffer is declared first so that it outlives the
    // reader.
    QImageReader reader(&buffer);
    return readBounded(reader, maxPixelSize);
}

} // namespace

LinuxThumbnailGenerator::LinuxThumbnailGenerator(std::shared_ptr<ImageDecoder> decoder,
                                                 DesktopThumbnailers thumbnailers)
    : m_decoder(std::move(decoder))
    , m_thumbnailers(std::move(thumbnailers))
{
    const QString pdf = QStringLiteral("application/pdf");
    bool pdfTaken = false;
    for (const auto &entry : m_thumbnailers.entries())
        pdfTaken = pdfTaken || entry.mimeTypes.contains(pdf);
    // Appended only when no installed thumbnailer lists PDF, so those keep precedence. Pages 1 to
    // 1 limit the work to the first page; %s, %i and %o stand for size, input and output.
    if (!pdfTaken && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        // pdftoppm names its output after the root it is given, adding ".png".
        m_thumbnailers.append({QStringLiteral("pdftoppm"),
                               {QStringLiteral("pdftoppm"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                QStringLiteral("-scale-to"), QStringLiteral("%s"), QStringLiteral("%i"),
                                QStringLiteral("%o")},
                               {pdf}});
    }
}

QImage LinuxThumbnailGenerator::thumbnail(const QString &path, const QSize &maxPixels)
{
    if (maxPixels.isEmpty() || !QFileInfo(path).isFile())
        return {};
    const int longer = qMax(maxPixels.width(), maxPixels.height());

    QMimeDatabase db;
    // For "/home/a/b.png" the last slash is at 7, so the name starts at 8; without a slash, -1 + 1
    // = 0 keeps the whole string.
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QList<QMimeType> candidates = db.mimeTypesForFileName(fileName);
    if (candidates.isEmpty())
        return {};
    const QMimeType type = candidates.first();

    if (mimeTypeIsOfClass(type, QLatin1String("audio/"))) {
        const auto cover = embeddedAudioCover(path);
        // Audio ends here: a file without a cover gives a null image and is not passed to the
        // thumbnailers.
        return cover ? fittedInto(decodeBytes(*cover, longer), maxPixels) : QImage();
    }
    if (mimeTypeIsOfClass(type, QLatin1String("image/"))) {
        const QImage image = fittedInto(m_decoder->decode(path, longer), maxPixels);
        // A picture the decoder cannot read falls through to the thumbnailers below.
        if (!image.isNull())
            return image;
    }
    // A thumbnailer may list the type under one of its other names, so the aliases are offered
    // too.
    QStringList names{type.name()};
    names.append(type.aliases());
    return fittedInto(m_thumbnailers.render(path, names, longer), maxPixels);
}

} // namespace kest
