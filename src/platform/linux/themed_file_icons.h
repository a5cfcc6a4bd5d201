#pragma once

#include "platform/file_icons.h"
#include "platform/linux/icon_theme.h"

#include <QHash>
#include <QMutex>

#include <memory>

namespace kest {

// Icons from the icon theme: drives for volumes, the theme's own pictures for the user's
// special folders, "folder" for other folders, and the MIME type's icon (by file name) for
// files.
class ThemedFileIcons final : public FileIcons {
public:
    // `specialFolders` maps a folder path to the icon name it gets, e.g. the Documents
    // folder to "folder-documents".
    ThemedFileIcons(std::shared_ptr<const IconTheme> theme, QHash<QString, QString> specialFolders);

    QImage iconFor(const QString &path, const QString &kind) override;

    // The icon names tried for a path, best first.
    QStringList iconNames(const QString &path, const QString &kind) const;

    static constexpr int pixelSize = 256;

private:
    QImage load(const QStringList &names);

    std::shared_ptr<const IconTheme> m_theme;
    QHash<QString, QString> m_specialFolders;
    // Icons by the names they were looked up under: a listing asks for a handful of icons
    // hundreds of times.
    QMutex m_mutex;
    QHash<QStringList, QImage> m_images;
};

} // namespace kest
