#include "sources/status/computer_name.h"

#include "sources/status/host_facts.h"

#include <QByteArrayView>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest {

namespace {

constexpr char machineInfoName[] = "machine-info";

bool isSymbolicLink(const QString &path)
{
    struct stat st;
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

ComputerName::ComputerName(const SystemRoots &roots)
    : m_folder(roots.etc),
      m_machineInfoPath(roots.etc + u'/' + QLatin1String(machineInfoName)),
      // gethostname() gives the same, for this process's UTS namespace.
      m_hostname(roots.proc + QStringLiteral("/sys/kernel/hostname"))
{
}

ComputerName::~ComputerName()
{
    stopWatch();
}

std::optional<QString> ComputerName::current()
{
    // Asked at every call, so the watch's queue is drained even while it is not relied on.
    const bool mayHaveChanged = machineInfoMayHaveChanged(); // always, where nothing is watched
    // A link's target lives elsewhere (a managed configuration tree): the watch sees only the
    // link's own name come and go, so a link is read at every call.
    if (!m_machineInfo || mayHaveChanged || m_machineInfoIsLink) {
        // Watched before the read, so a change right after the read is not missed.
        startWatch();
        m_machineInfoIsLink = isSymbolicLink(m_machineInfoPath);
        m_machineInfo = readSmallFile(m_machineInfoPath, 64 * 1024);
    }
    return computerNameFrom(*m_machineInfo, m_hostname.read());
}

void ComputerName::startWatch()
{
    if (m_watch >= 0)
        return;
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0)
        return;
    // Every way the file can come, go or be written in place.
    constexpr uint32_t events = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
        | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(m_watch, m_folder.toLocal8Bit().constData(), events) < 0)
        stopWatch();
}

void ComputerName::stopWatch()
{
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
}

bool ComputerName::machineInfoMayHaveChanged()
{
    if (m_watch < 0)
        return true;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // EAGAIN: nothing more has happened
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char *name = buffer + at + sizeof event;
            if (event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // Events were lost, or the folder itself went: start over.
                changed = true;
                stopWatch();
                return true;
            }
            if (QByteArrayView(name, qsizetype(::strnlen(name, event.len))) == machineInfoName)
                changed = true;
            at += ssize_t(sizeof event) + event.len;
        }
    }
    return changed;
}

} // namespace kest
