#include "sources/status/small_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kest {

std::optional<QByteArray> readSmallFile(const QString &path, qsizetype maxBytes)
{
    const QByteArray name = path.toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    QByteArray out;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || out.size() + n > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buffer, n);
    }
    ::close(fd);
    return out;
}

std::optional<QString> readTrimmedText(const QString &path)
{
    const auto bytes = readSmallFile(path, 64 * 1024);
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> readInteger(const QString &path)
{
    const auto bytes = readSmallFile(path, 4096);
    if (!bytes)
        return std::nullopt;
    bool ok = false;
    const qint64 v = bytes->trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace kest
