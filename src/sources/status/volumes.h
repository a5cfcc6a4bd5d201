#pragma once

#include "protocol/model/status_records.h"
#include "sources/status/system_roots.h"

#include <functional>

namespace kest {

// Capacity of a mounted file system, in bytes.
struct VolumeCapacity {
    qint64 total = 0;
    std::optional<qint64> available;               // what an unprivileged user can still write
    std::optional<qint64> availableForImportantUse; // no Linux counterpart; kept for the rule
};
using CapacityProbe = std::function<std::optional<VolumeCapacity>(const QString &mountPoint)>;

// statvfs: total = f_blocks x f_frsize, available = f_bavail x f_frsize (not f_bfree, which
// counts the blocks kept for root).
std::optional<VolumeCapacity> statvfsCapacity(const QString &mountPoint);

// What is known of one mounted volume before it becomes a Volume.
struct VolumeFacts {
    QString mountPoint;
    std::optional<QString> label;
    bool isRoot = false;
    std::optional<bool> isInternal;
    bool isLocal = false;
    bool isBrowsable = false;
    std::optional<VolumeCapacity> capacity;
};

// The volume as the tablet sees it, or nothing when it is not listed: not browsable, not
// local, no capacity, or an internal disk other than the start-up volume.
std::optional<Volume> volumeInfo(const VolumeFacts &facts);

// Internal volumes first; otherwise the order is kept.
void sortVolumes(QList<Volume> &volumes);

// The mounted volumes in mount order, one entry per device (bind mounts and second mounts
// of a device are left out), start-up volume first.
QList<Volume> listVolumes(const SystemRoots &roots, const CapacityProbe &capacity);

} // namespace kest
