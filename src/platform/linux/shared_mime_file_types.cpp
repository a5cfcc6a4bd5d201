/*
 * Works out a file's type from the first MIME type the database offers for its name. typeOf() sets
 * the class flags from that type and its ancestors, then hands extension and flags to
 * typeIdentifierForExtension().
 */
#include "platform/linux/shared_mime_file_types.h"

#include "platform/linux/type_identifiers.h"

#include <QMimeDatabase>

namespace kest {

namespace {

bool conformsToAny(const QMimeType &type, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        // inherits() holds for the named type itself and for types derived from it.
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

FileType SharedMimeFileTypes::typeOf(const QString &path)
{
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension: "a.tar.gz" gives "gz", ".profile"
    // gives an empty string.
    const QString extension = dot > 0 ? fileName.mid(dot + 1) : QString();

    // By name alone: no stat, no sniffing.
    QMimeDatabase db;
    const QList<QMimeType> candidates = db.mimeTypesForFileName(fileName);

    FileType t;
    if (!candidates.isEmpty()) {
        const QMimeType &type = candidates.first();
        t.isAudio = mimeTypeIsOfClass(type, QLatin1String("audio/"));
        const bool isVideo = mimeTypeIsOfClass(type, QLatin1String("video/"));
        t.isAudiovisual = t.isAudio || isVideo;
        t.isPlayableMovie = isVideo && conformsToAny(type, {"video/mp4", "video/quicktime"});
        t.isImage = mimeTypeIsOfClass(type, QLatin1String("image/"));
        t.isRawImage = conformsToAny(type, {"image/jpeg", "image/heic", "image/heif", "image/png", "image/gif",
                                            "image/webp", "image/tiff"});
    }
    t.identifier = typeIdentifierForExtension(extension, t.isAudio, t.isAudiovisual && !t.isAudio, t.isImage);
    return t;
}

bool mimeTypeIsOfClass(const QMimeType &type, QLatin1String prefix)
{
    if (type.name().startsWith(prefix))
        return true;
    // A type may have another top-level name than its parent, so the ancestors' names count too.
    for (const QString &parent : type.allAncestors()) {
        if (parent.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace kest
