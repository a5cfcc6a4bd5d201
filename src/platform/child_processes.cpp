#include "platform/child_processes.h"

#include "platform/helper_ending.h"

#include <QProcess>

#include <signal.h>
#include <unistd.h>

namespace kest {

namespace {

// How often a waiting worker looks whether the helper is ending.
constexpr qint64 checkEveryMs = 50;

void killGroup(QProcess &process)
{
    // Not reaped yet (only this thread waits for it), so the group's number is still its own.
    const qint64 pid = process.processId();
    if (pid > 1)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    process.waitForFinished(1000);
}

} // namespace

void leadOwnProcessGroup(QProcess &process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

bool awaitChild(QProcess &process, QDeadlineTimer deadline, QByteArray *output)
{
    while (process.state() != QProcess::NotRunning) {
        if (helperIsEnding() || deadline.hasExpired()) {
            killGroup(process);
            return false;
        }
        const QDeadlineTimer slice(qMin(checkEveryMs, deadline.isForever() ? checkEveryMs : deadline.remainingTime()));
        if (output && process.waitForReadyRead(int(slice.remainingTime()))) {
            *output += process.readAllStandardOutput();
            continue;
        }
        // Also where the child closed its output but runs on.
        process.waitForFinished(int(slice.remainingTime()));
    }
    if (output)
        *output += process.readAllStandardOutput();
    return true;
}

} // namespace kest
