/*
 * Reads a file's tags from one extended attribute and splits them into names. A file without the
 * attribute has an empty list, while none means that the tags could not be read.
 */
#include "platform/linux/xattr_file_tags.h"

#include <QFile>

#include <cerrno>
#include <sys/xattr.h>

namespace kest {

QStringList XattrFileTags::parse(const QByteArray &value)
{
    QStringList tags;
    // "a, ,b" gives "a" and "b": blank parts are dropped.
    for (const QString &part : QString::fromUtf8(value).split(QLatin1Char(','))) {
        const QString tag = part.trimmed();
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}

std::optional<QStringList> XattrFileTags::tagNames(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    constexpr const char *attribute = "user.xdg.tags";
    QByteArray buffer(4096, Qt::Uninitialized);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t n = ::getxattr(name.constData(), attribute, buffer.data(), size_t(buffer.size()));
        if (n >= 0)
            return parse(buffer.left(n));
        if (errno == ENODATA)
            return QStringList();
        if (errno != ERANGE)
            return std::nullopt;
        // The value did not fit: ask for its present size, accept at most 1 MiB and try again, as
        // it may grow between the two calls.
        const ssize_t needed = ::getxattr(name.constData(), attribute, nullptr, 0);
        if (needed < 0 || needed > 1 << 20)
            return std::nullopt;
        buffer.resize(needed);
    }
    return std::nullopt;
}

} // namespace kest
