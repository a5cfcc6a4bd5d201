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
    // O_NONBLOCK keeps open(2) from waiting for a writer on a pipe; cleared afterwards.
    UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return UniqueFd();
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace kest
