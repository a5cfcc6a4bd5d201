#pragma once

#include "platform/backup_reader.h"

namespace kest {

// Linux has no backup service of that kind: no settings file and nothing from a status tool,
// which reads as automatic backups off with the hourly default and nothing running.
class AbsentBackupReader final : public BackupReader {
public:
    std::optional<QByteArray> preferences() override { return std::nullopt; }
    QByteArray status() override { return {}; }
};

} // namespace kest
