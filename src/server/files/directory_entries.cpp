/*
 * Reads a folder in one pass, taking the kind of an entry from the directory record where possible
 * and asking the file system for it otherwise.
 */
#include "server/files/directory_entries.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kest {

std::optional<QList<DirectoryEntry>> listDirectory(const QString &path)
{
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return std::nullopt;
    // Avoids a double slash: "/" gives "/etc", not "//etc".
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');

    QList<DirectoryEntry> entries;
    while (const dirent *d = ::readdir(dir)) {
        if (d->d_name[0] == '.')
            continue; // ".", ".." and hidden entries
        DirectoryEntry e;
        e.name = QFile::decodeName(d->d_name);
        e.path = prefix + e.name;
        struct stat st {};
        // Saves a stat call per entry. A symbolic link is DT_LNK here, so it counts as no
        // directory even when it points to one.
        if (d->d_type != DT_UNKNOWN) {
            e.isDirectory = d->d_type == DT_DIR;
            e.isPackage = false;
        } else if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            e.isDirectory = S_ISDIR(st.st_mode);
            e.isPackage = false;
        }
        entries.append(e);
    }
    ::closedir(dir);
    return entries;
}

} // namespace kest
