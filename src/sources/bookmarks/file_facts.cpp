/*
 * Asks the system directly for file times, folder entries and access, and reads whole files. Paths
 * are converted with QFile's encoding on the way in and out, and a failure is reported as none or
 * false, without a reason.
 */
#include "sources/bookmarks/file_facts.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest::files {

std::optional<FileTime> modificationTime(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileTime{qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

std::optional<QStringList> listFolder(const QString &path)
{
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

bool isReadableFile(const QString &path)
{
    // Only the permission is tested, so a readable folder passes too, and a later open can still
    // fail.
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so the error is checked afterwards and a
    // partial read gives none. An empty file is a success with empty bytes.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace kest::files
