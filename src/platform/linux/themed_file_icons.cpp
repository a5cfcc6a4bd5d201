/*
 * Finds the icon for a path in two steps: iconNames() turns path and kind into a list of theme
 * names, and load() turns that list into an image. The list is also the cache key, so paths with
 * the same names share one image.
 */
#include "platform/linux/themed_file_icons.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

namespace kest {

ThemedFileIcons::ThemedFileIcons(std::shared_ptr<const IconTheme> theme, QHash<QString, QString> specialFolders)
    : m_theme(std::move(theme))
    , m_specialFolders(std::move(specialFolders))
{
}

QStringList ThemedFileIcons::iconNames(const QString &path, const QString &kind) const
{
    const QString folder = QStringLiteral("folder");
    if (kind == QLatin1String("volume")) {
        return {path == QLatin1String("/") ? QStringLiteral("drive-harddisk") : QStringLiteral("drive-removable-media"),
                folder};
    }
    if (kind == QLatin1String("network"))
        return {QStringLiteral("folder-remote"), folder};

    // A path that does not exist is no folder here and gets an icon by its file name.
    if (QFileInfo(path).isDir()) {
        const QString special = m_specialFolders.value(path);
        if (!special.isEmpty())
            return {special, folder};
        return {folder};
    }

    QMimeDatabase db;
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QList<QMimeType> types = db.mimeTypesForFileName(fileName);
    const QMimeType type = types.isEmpty() ? db.mimeTypeForName(QStringLiteral("application/octet-stream"))
                                           : types.first();
    return {type.iconName(), type.genericIconName(), QStringLiteral("application-x-generic")};
}

QImage ThemedFileIcons::iconFor(const QString &path, const QString &kind)
{
    return load(iconNames(path, kind));
}

QImage ThemedFileIcons::load(const QStringList &names)
{
    {
        // The lock is not held during the slow work below, so two threads may both miss and load
        // the same icon; the later insert replaces the earlier.
        QMutexLocker lock(&m_mutex);
        const auto cached = m_images.constFind(names);
        if (cached != m_images.cend())
            return *cached;
    }
    QImage image;
    const QString file = m_theme->lookup(names, pixelSize);
    if (!file.isEmpty()) {
        QImageReader reader(file);
        const QSize size = reader.size();
        // An SVG is rendered at 256 pixels whatever its nominal size; a bitmap is only ever
        // shrunk, so one of 48 pixels stays at 48.
        if (file.endsWith(QLatin1String(".svg")) || (size.isValid() && qMax(size.width(), size.height()) > pixelSize))
            reader.setScaledSize(QSize(pixelSize, pixelSize));
        image = reader.read();
    }

    QMutexLocker lock(&m_mutex);
    // A null image is stored as well, so names that gave no icon are not searched again.
    m_images.insert(names, image);
    return image;
}

} // namespace kest
