#include "platform/linux/xdg_user_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace kest {

namespace {

std::optional<QString> location(QStandardPaths::StandardLocation which)
{
    const QString path = QDir::cleanPath(QStandardPaths::writableLocation(which));
    if (path.isEmpty() || path == QDir::cleanPath(QDir::homePath()))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<QString> XdgUserFolders::desktop()
{
    return location(QStandardPaths::DesktopLocation);
}

std::optional<QString> XdgUserFolders::standard(Standard which)
{
    switch (which) {
    case Standard::Documents:
        return location(QStandardPaths::DocumentsLocation);
    case Standard::Pictures:
        return location(QStandardPaths::PicturesLocation);
    case Standard::Movies:
        return location(QStandardPaths::MoviesLocation);
    case Standard::Music:
        return location(QStandardPaths::MusicLocation);
    case Standard::Downloads:
        return location(QStandardPaths::DownloadLocation);
    }
    return std::nullopt;
}

} // namespace kest
