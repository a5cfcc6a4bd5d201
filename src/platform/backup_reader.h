#pragma once

#include <QByteArray>

#include <optional>

namespace kest {

// Where the system's backup service keeps its settings and reports its progress, both as
// property lists. Blocking; called on a worker.
class BackupReader {
public:
    virtual ~BackupReader() = default;

    // The bytes of the backup preferences file; none when it cannot be read.
    virtual std::optional<QByteArray> preferences() = 0;
    // What the status tool prints (a property list); empty when it cannot run.
    virtual QByteArray status() = 0;
};

} // namespace kest
