#pragma once

#include "sources/status/mount_table.h"
#include "sources/status/system_roots.h"

#include <optional>

namespace kest {

struct BlockDeviceFacts {
    // Built into the computer, decided as the file sidebar decides it (SysfsBlockDevices):
    // not removable, not behind USB, not a loop device (a disk image counts as external),
    // a mapped device by what lies below it. Absent when sysfs knows no device for the mount.
    std::optional<bool> internal;
    std::optional<QString> label;
};

// What sysfs, udev's records and the file system's own superblock say about the device
// behind a mount.
BlockDeviceFacts blockDeviceFacts(const SystemRoots &roots, const MountEntry &mount);

} // namespace kest
