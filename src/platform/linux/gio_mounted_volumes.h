#pragma once

#include "platform/linux/sysfs_block_devices.h"
#include "platform/mounted_volumes.h"

namespace kest {

// Mounted volumes from GIO's table of Unix mounts, with the disk facts from sysfs.
class GioMountedVolumes final : public MountedVolumes {
public:
    explicit GioMountedVolumes(SysfsBlockDevices blockDevices = SysfsBlockDevices());

    std::optional<QString> startupVolumeName() override;
    std::optional<QList<MountedVolume>> mountedVolumes() override;

    // Whether a file system of this type at this mount point is reached over a network.
    static bool isNetworkFileSystem(const QString &fsType, const QString &mountPath);

private:
    SysfsBlockDevices m_blockDevices;
};

} // namespace kest
