#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kest {

// What one run of a command-line tool left behind.
struct ToolProcess {
    bool started = false;
    bool exitedNormally = false; // false when it could not start or crashed
    int exitCode = -1;
    qint64 pid = 0; // the child's process id while it ran; 0 when it never started
    bool timedOut = false; // killed at the time limit, or because the helper was ending
    QByteArray output; // standard output, whole
};

// Starts a program with an argument vector (never a shell), standard input and standard
// error on the null device, as the leader of its own process group; reads standard output
// to the end, then waits for the exit. With a time limit (milliseconds, -1 for none) a child
// still running when it is reached is killed with its group; so is one running when the
// helper is ending (`HelperEnding`), and then nothing new starts. With cLocale the child runs
// under LC_ALL=C, so numbers it prints use "." and its words are not translated. Blocking:
// call it from a worker.
ToolProcess runToolProcess(const QString &program, const QStringList &arguments, bool cLocale = false,
                           qint64 timeLimitMs = -1);

} // namespace kest
