/*
 * Reads one slice of a media file once the path rule, the type check and the open have each
 * succeeded, using the path the rule returned rather than the one asked for.
 */
#include "server/files/range_reader.h"

#include "server/files/path_rule.h"
#include "platform/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace kest {

std::optional<QByteArray> readFileRange(const QString &path, qint64 offset, qint64 length,
                                        const QList<DesktopItem> &roots, const FileServices &services)
{
    const auto target = allowedPath(path, roots);
    if (!target)
        return std::nullopt;
    if (!services.types->typeOf(*target).isAudiovisual)
        return std::nullopt;
    const UniqueFd fd = openRegularFile(*target);
    if (!fd.valid())
        return std::nullopt;

    const qint64 start = offset < 1 ? 0 : offset;
    // Bounded before any arithmetic, whatever the length asked.
    const qint64 wanted = std::clamp<qint64>(length, 0, maxRangeLength);
    QByteArray data;
    data.resize(qsizetype(wanted));
    qint64 done = 0;
    // A read may return less than asked, so the loop carries on behind what it has: with 100
    // wanted and 60 read, the next call asks for 40 at start + 60.
    while (done < wanted) {
        const ssize_t n = ::pread(fd.get(), data.data() + done, size_t(wanted - done), off_t(start + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    // Cuts the unfilled tail when the file ended early.
    data.resize(qsizetype(done));
    return data;
}

} // namespace kest
