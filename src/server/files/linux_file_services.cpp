/*
 * Assembles the record of Linux services used for file serving. Order matters: the icon service
 * needs the user folders and the thumbnailer needs the image decoder, so those are created first.
 */
#include "server/files/linux_file_services.h"

#include "platform/linux/gio_mounted_volumes.h"
#include "platform/linux/linux_thumbnail_generator.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/qt_image_decoder.h"
#include "platform/linux/shared_mime_file_types.h"
#include "platform/linux/themed_file_icons.h"
#include "platform/linux/xattr_file_tags.h"
#include "platform/linux/xdg_user_folders.h"

#include <QDir>

namespace kest {

namespace {

// Maps the paths of well-known folders to icon names. Inserting an existing path replaces its
// icon, so a desktop folder that is the home folder itself ends up with "user-desktop". A folder
// the service does not report is left out.
QHash<QString, QString> specialFolderIcons(UserFolders &folders)
{
    QHash<QString, QString> icons;
    icons.insert(QDir::cleanPath(QDir::homePath()), QStringLiteral("user-home"));
    if (auto desktop = folders.desktop())
        icons.insert(*desktop, QStringLiteral("user-desktop"));
    const std::pair<UserFolders::Standard, const char *> standard[] = {
        {UserFolders::Standard::Documents, "folder-documents"}, {UserFolders::Standard::Pictures, "folder-pictures"},
        {UserFolders::Standard::Movies, "folder-videos"},       {UserFolders::Standard::Music, "folder-music"},
        {UserFolders::Standard::Downloads, "folder-download"},
    };
    for (const auto &[which, icon] : standard) {
        if (auto path = folders.standard(which))
            icons.insert(*path, QString::fromLatin1(icon));
    }
    return icons;
}

} // namespace

FileServices linuxFileServices()
{
    FileServices s;
    s.volumes = std::make_shared<GioMountedVolumes>();
    s.folders = std::make_shared<XdgUserFolders>();
    s.tags = std::make_shared<XattrFileTags>();
    s.types = std::make_shared<SharedMimeFileTypes>();
    s.images = std::make_shared<QtImageDecoder>();

    // The desktop's icon theme is asked for once, here; a later change of theme does not reach
    // this object.
    auto theme = std::make_shared<const IconTheme>(LinuxWorkspace::desktopIconTheme(), IconTheme::defaultBaseDirs(),
                                                   IconTheme::defaultPixmapDirs());
    s.icons = std::make_shared<ThemedFileIcons>(theme, specialFolderIcons(*s.folders));

    // Shares the decoder already stored in the record instead of creating a second one.
    s.thumbnails = std::make_shared<LinuxThumbnailGenerator>(
        s.images, DesktopThumbnailers(DesktopThumbnailers::defaultDirs(), LinuxThumbnailGenerator::timeoutMs));
    // A default-constructed QLocale takes the application's default locale at this moment.
    s.locale = QLocale();
    return s;
}

} // namespace kest
