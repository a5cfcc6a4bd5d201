#pragma once

#include "protocol/model/extras_records.h"

#include <QList>
#include <QString>

namespace kest {

inline constexpr qsizetype processesShown = 8;

// The lines of a "pid pcpu rss comm" listing, in their order: fields split at runs of spaces,
// the name being the rest of the line after the third field (inner spaces kept); a line
// without four fields or with a figure that does not read is skipped. The resident size is in
// KiB; a figure that is not finite counts as 0.
QList<ProcInfo> parseProcesses(const QString &output);

} // namespace kest
