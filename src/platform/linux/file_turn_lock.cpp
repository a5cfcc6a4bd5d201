#include "platform/linux/file_turn_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kest {

FileTurnLock::FileTurnLock(const QString &path)
{
    // Close-on-exec: a program the helper starts must not keep its turn.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

FileTurnLock::~FileTurnLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileTurnLock::tryTake()
{
    if (!held_ && fd_ >= 0)
        held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    return held_;
}

void FileTurnLock::release()
{
    if (held_)
        ::flock(fd_, LOCK_UN);
    held_ = false;
}

} // namespace kest
