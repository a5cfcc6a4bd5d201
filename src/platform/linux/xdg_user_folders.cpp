/*
 * Looks six user folders up together and keeps them with a stamp of the settings file behind them.
 * folder() takes the lock, computes the present stamp and looks the folders up again only when it
 * differs from the kept one. The public methods merely choose an index.
 */
#include "platform/linux/xdg_user_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace kest {

namespace {

std::optional<QString> location(QStandardPaths::StandardLocation which)
{
    const QString path = QDir::cleanPath(QStandardPaths::writableLocation(which));
    // Both sides are cleaned, so a trailing slash cannot hide a match.
    if (path.isEmpty() || path == QDir::cleanPath(QDir::homePath()))
        return std::nullopt;
    return path;
}

// The positions are the indexes that desktop() and standard() pass to folder(); the count must
// match Folders.
constexpr QStandardPaths::StandardLocation locations[] = {
    QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation,
    QStandardPaths::MoviesLocation,  QStandardPaths::MusicLocation,     QStandardPaths::DownloadLocation,
};

} // namespace

XdgUserFolders::Stamp XdgUserFolders::stampNow()
{
    // Where Qt reads the folders from; the home and config folders come from the environment.
    Stamp stamp;
    stamp.home = QDir::homePath();
    stamp.path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/user-dirs.dirs");
    struct stat info;
    if (::stat(QFile::encodeName(stamp.path).constData(), &info) == 0) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.modifiedNs = info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec;
    }
    return stamp;
}

std::optional<QString> XdgUserFolders::folder(std::size_t index)
{
    QMutexLocker locked(&m_lock);
    // Taken before the lookups, so a file changed during them differs from the kept stamp at the
    // next call.
    Stamp now = stampNow();
    // An empty m_stamp differs from every stamp, so the first call fills the folders.
    if (m_stamp != now) {
        for (std::size_t i = 0; i < m_folders.size(); ++i)
            m_folders[i] = location(locations[i]);
        m_stamp = std::move(now);
    }
    return m_folders[index];
}

std::optional<QString> XdgUserFolders::desktop()
{
    return folder(0);
}

std::optional<QString> XdgUserFolders::standard(Standard which)
{
    switch (which) {
    case Standard::Documents:
        return folder(1);
    case Standard::Pictures:
        return folder(2);
    case Standard::Movies:
        return folder(3);
    case Standard::Music:
        return folder(4);
    case Standard::Downloads:
        return folder(5);
    }
    return std::nullopt;
}

} // namespace kest
