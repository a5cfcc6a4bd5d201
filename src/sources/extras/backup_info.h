#pragma once

#include "protocol/model/extras_records.h"

#include <QByteArray>

#include <optional>

namespace kest {

// The backup state from the service's preferences file (when it could be read) and its
// status tool's output, both property lists (XML or binary):
// - preferences: "AutoBackup" (a flag, else off), "AutoBackupInterval" (a number, else
//   3600 s), and the latest date of every destination's "SnapshotDates";
// - status: "Running" an integer equal to 1, "Progress" > "Percent" read as a number (text
//   or number) and kept when not negative.
BackupInfo parseBackupInfo(const std::optional<QByteArray> &preferences, const QByteArray &status);

} // namespace kest
