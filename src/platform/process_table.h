#pragma once

#include <QList>
#include <QString>

namespace kest {

// One process as the kernel counted it at one moment.
struct ProcessReading {
    qint32 pid = 0;
    QString name;           // the kernel's command name, at most 15 bytes
    quint64 cpuTicks = 0;   // processor time spent so far, user and system
    quint64 startTicks = 0; // when it started, since boot: with the pid it names one process
    qint64 residentKiB = 0;
};

// Every process at one moment. Times in ticks count ticksPerSecond to the second.
struct ProcessSnapshot {
    double atSeconds = 0; // since boot, on the clock the start times count on
    double ticksPerSecond = 100;
    QList<ProcessReading> processes;
};

// The system's process table: what each process has used, and asking one to end.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // Every process now. Blocking: called on a worker.
    virtual ProcessSnapshot read() = 0;
    // Asks the process `pid` to end, only while that id still names the process that
    // started at `startTicks` (a process id is given to a new process once the old one is
    // gone). False when it does not, or no longer exists.
    virtual bool terminate(qint32 pid, quint64 startTicks) = 0;
};

} // namespace kest
