#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cerrno>

#include <signal.h>

namespace kest::test {

// The fields of /proc/<pid>/stat after the process's name (state first, then the parent's
// pid); empty when it cannot be read.
inline QList<QByteArray> procStatFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// Whether a process has ended: gone, or a zombie that no one has reaped yet (an orphan waits
// for whichever process adopts it).
inline bool processEnded(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    const QList<QByteArray> fields = procStatFields(pid);
    return fields.isEmpty() || fields.front() == "Z";
}

} // namespace kest::test
