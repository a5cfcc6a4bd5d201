/*
 * Answers size and type questions with stat on the path, while whole files are read through one
 * descriptor, so the size check and the bytes concern the same file even if the path is replaced
 * meanwhile.
 */
#include "platform/file_reading.h"

#include "platform/unique_fd.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest {

std::optional<qint64> fileSize(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_size);
}

bool isRegularFile(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes)
{
    const UniqueFd fd = openRegularFile(path);
    if (!fd.valid())
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_size > maxBytes)
        return std::nullopt;

    QByteArray data;
    data.resize(qsizetype(st.st_size));
    qint64 done = 0;
    // One read may return fewer bytes than asked: with 10 expected and 4 delivered, done is 4 and
    // the next call asks for 6 at offset 4.
    while (done < st.st_size) {
        const ssize_t n = ::read(fd.get(), data.data() + done, size_t(st.st_size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break; // shrank meanwhile
        done += n;
    }
    data.resize(qsizetype(done));
    // A file that grew meanwhile is cut at the size it had when opened.
    return data;
}

} // namespace kest
