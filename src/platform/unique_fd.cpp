#include "platform/unique_fd.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest {

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd); // a failure to close a read-only file loses nothing
}

UniqueFd openRegularFile(const QString &path)
{
    // Looked at before it is opened: opening a device runs its driver (a serial port raises
    // DTR, which resets many boards) and, in a process without a controlling terminal, a
    // terminal would become ours.
    const QByteArray name = QFile::encodeName(path);
    struct stat checked {};
    if (::stat(name.constData(), &checked) != 0 || !S_ISREG(checked.st_mode))
        return UniqueFd();
    // O_NOCTTY and O_NONBLOCK (no wait for a writer on a pipe) in case the name was given to
    // something else meanwhile; what was opened must be the file that was looked at.
    UniqueFd fd(::open(name.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return fd;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != checked.st_dev
        || opened.st_ino != checked.st_ino)
        return UniqueFd();
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace kest
