#pragma once

#include "platform/process_table.h"

#include <QByteArrayView>

#include <optional>

namespace kest {

// The process table under /proc: each process's stat line, the boot clock for the moment of
// the reading, and SIGTERM through a process file descriptor (Linux has no polite "quit"
// for an application).
class ProcProcessTable final : public ProcessTable {
public:
    ProcProcessTable();

    ProcessSnapshot read() override;
    bool terminate(qint32 pid, quint64 startTicks) override;

private:
    qint64 pageKiB_;
    double ticksPerSecond_;
};

// One /proc/<pid>/stat line: the name between the first "(" and the last ")" (a name may hold
// both, and spaces), then fields 14 and 15 (user and system time), 22 (start) and 24
// (resident pages). None when the line does not have them, or its resident size is more KiB
// than a count holds.
std::optional<ProcessReading> parseProcStat(QByteArrayView line, qint64 pageKiB);

} // namespace kest
