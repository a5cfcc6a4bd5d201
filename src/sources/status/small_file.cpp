/*
 * Reads short files with plain system calls, either once through a descriptor opened and closed on
 * the spot, or repeatedly through one that KeptFile holds. Both ways give the whole result or
 * nothing: an error or an oversized text never yields a partial one. The text and integer helpers
 * build on the one-off read and pass its failure on as an absent value.
 */
#include "sources/status/small_file.h"

#include <cerrno>
#include <cstring>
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
        // Checked before appending, so out never exceeds maxBytes; a text of exactly maxBytes is
        // still accepted.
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
    return integerFrom(readSmallFile(path, 4096));
}

std::optional<qint64> integerFrom(const std::optional<QByteArray> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The whole text must be one number that fits 64 bits: "42\n" gives 42, while "42 kB" and an
    // empty text give nothing.
    const qint64 v = text->trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace kest

namespace kest {

KeptFile::~KeptFile()
{
    close();
}

void KeptFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Marks the descriptor as gone, so the next read opens the file again and a second close()
    // cannot hit a reused number.
    m_fd = -1;
}

std::optional<QByteArray> KeptFile::read()
{
    return readFromStart(false);
}

std::optional<QByteArray> KeptFile::readFirstLine()
{
    return readFromStart(true);
}

std::optional<QByteArray> KeptFile::readFromStart(bool firstLineOnly)
{
    constexpr qsizetype maxBytes = 1 << 20;
    // The second attempt serves a descriptor that failed; a file that cannot be opened ends the
    // call at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_fd < 0)
            m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return std::nullopt;
        QByteArray out(4096, Qt::Uninitialized);
        qsizetype used = 0;
        bool failed = false;
        for (;;) {
            // A full buffer may mean more text, so it doubles from 4096 up to 1 MiB. Filling that
            // last size counts as failure, which makes 1048575 bytes the longest text returned.
            if (used == out.size()) {
                if (out.size() >= maxBytes) {
                    failed = true;
                    break;
                }
                out.resize(out.size() * 2);
            }
            // The explicit offset leaves the descriptor's own position at 0, so each call starts
            // from the beginning without a seek.
            const ssize_t n = ::pread(m_fd, out.data() + used, size_t(out.size() - used), off_t(used));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            used += n;
            // Short of the room offered means the end: these kernel files hand over their
            // whole text at once, so this saves a read that would return nothing.
            if (used < out.size())
                break;
            // Only the bytes just read are searched, as earlier ones held no line feed. Whatever
            // followed the line feed in the same read is returned too.
            if (firstLineOnly && std::memchr(out.constData() + used - n, '\n', size_t(n)))
                break;
        }
        if (!failed) {
            out.truncate(used);
            return out;
        }
        close(); // a descriptor gone bad: open the file afresh once
    }
    return std::nullopt;
}

} // namespace kest
