/*
 * Gathers what a tablet needs to preview a path. After the path rule, the file's type selects a
 * branch: audio and video yield a description, images yield a file to show, and the rest yields
 * raw bytes, a rendered picture or both. An image that cannot be delivered falls through to that
 * last branch, and a note explains a record that has nothing to show.
 */
#include "server/files/preview_builder.h"

#include "platform/file_reading.h"
#include "server/files/image_encoding.h"
#include "server/files/path_rule.h"

#include <QDir>

namespace kest {

namespace {

// The last component of the file URL made from the requested path.
QString previewName(const QString &path)
{
    const QString name = lastPathComponent(path.isEmpty() ? QDir::currentPath() : path);
    return name.isEmpty() ? QStringLiteral("/") : name;
}

// "photo.tar.bmp" → "photo.tar"; a leading dot does not start an extension.
QString withoutExtension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

PreviewData makePreview(const QString &path, const QList<DesktopItem> &roots, const FileServices &services)
{
    PreviewData record;
    // The answer carries the path as it was requested, even when a standardised form is acted on
    // below.
    record.path = path;
    record.name = previewName(path);

    const auto target = allowedPath(path, roots);
    if (!target) {
        record.note = PreviewData::noteNotAllowed.toString();
        return record;
    }

    const FileType type = services.types->typeOf(*target);
    // A size that cannot be read counts as 0 here.
    const qint64 size = fileSize(*target).value_or(0);

    // Tested before isAudiovisual, so a type with both flags is treated as audio.
    if (type.isAudio) {
        record.audioType = type.identifier;
        record.size = size;
        // Without a cover the image stays empty, and the record still goes out without a note.
        record.image = quickLookJPEG(services.thumbnails->thumbnail(*target, audioCoverPixels));
        return record;
    }
    if (type.isAudiovisual) {
        if (type.isPlayableMovie) {
            record.audioType = type.identifier;
            record.size = size;
            record.video = true;
        } else {
            record.note = PreviewData::noteUnplayableVideo.toString();
        }
        return record;
    }
    if (type.isImage) {
        // An unreadable size passes this check as 0, so the limit is handed to the reader too. If
        // reading fails, the conversion below is tried.
        if (type.isRawImage && size <= PreviewLimits::rawPictureBytes) {
            if (auto bytes = readRegularFile(*target, PreviewLimits::rawPictureBytes)) {
                record.file = std::move(*bytes);
                record.fileName = record.name;
                return record;
            }
        }
        if (auto jpeg = downscaledJPEG(*target, PreviewLimits::convertedPictureSide,
                                       PreviewLimits::convertedPictureQuality, *services.images)) {
            record.file = std::move(*jpeg);
            // The bytes are now JPEG, so the name follows: "photo.tar.bmp" becomes
            // "photo.tar.jpg".
            record.fileName = withoutExtension(record.name) + QStringLiteral(".jpg");
            return record;
        }
    }

    // Everything else: the bytes of a modest regular file, and a rendered picture.
    const auto ownSize = fileSize(*target);
    // Here a missing size rules the bytes out, unlike the 0 used above.
    if (ownSize && *ownSize <= PreviewLimits::otherFileBytes && isRegularFile(*target)) {
        if (auto bytes = readRegularFile(*target, PreviewLimits::otherFileBytes)) {
            record.file = std::move(*bytes);
            record.fileName = record.name;
        }
    }
    record.image = quickLookJPEG(services.thumbnails->thumbnail(*target, documentPicturePixels));
    // One of the two is enough; a file too large to send can still show its picture.
    if (!record.file && !record.image)
        record.note = PreviewData::noteNoPreview.toString();
    return record;
}

void buildPreview(const QString &path, const QList<DesktopItem> &roots, const FileServices &services,
                  const std::function<void(PreviewData)> &completion)
{
    // The completion runs on the calling thread, before this function returns.
    completion(makePreview(path, roots, services));
}

std::optional<QByteArray> fileThumbnailPNG(const QString &path, const QList<DesktopItem> &roots,
                                           const FileServices &services)
{
    const auto target = allowedPath(path, roots);
    if (!target)
        return std::nullopt;
    return thumbnailPNG(services.thumbnails->thumbnail(*target, thumbnailPixels));
}

} // namespace kest
