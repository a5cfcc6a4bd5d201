#pragma once

#include "platform/process_table.h"
#include "protocol/model/extras_records.h"

#include <QList>

namespace kest {

inline constexpr qsizetype processesShown = 8;

// A process of the list, with the start time that tells it from a later process given the
// same id (kept beside the record, never sent).
struct ListedProcess {
    ProcInfo info;
    quint64 startTicks = 0;
};

// Every process of `current`, busiest first (equal shares in reading order), with the share
// of one core it used since `previous` in percent: a process in both readings by its time
// between them; one first seen (a new id, or an id now naming a later process) by its time
// since it started. Resident size in MiB; no names of applications yet.
QList<ListedProcess> busiestProcesses(const ProcessSnapshot &previous, const ProcessSnapshot &current);

} // namespace kest
