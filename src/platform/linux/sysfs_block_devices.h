#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace kest {

// Facts about block devices from sysfs.
class SysfsBlockDevices {
public:
    explicit SysfsBlockDevices(QString sysfsRoot = QStringLiteral("/sys"));

    // Whether the block device `device` (a device number) is a fixed disk of the machine:
    // not removable, not on USB, not a loop device (those hold disk images). Follows
    // partitions to their disk and device-mapper devices to the first device below them.
    // None when sysfs does not know the device.
    std::optional<bool> isInternal(dev_t device) const;
    // The same for the device whose canonical sysfs folder is `deviceDir` (a partition or a
    // whole disk, as /sys/class/block/<name> resolves).
    std::optional<bool> isInternalFolder(const QString &deviceDir) const;

private:
    std::optional<bool> isInternalAt(const QString &blockDir, int depth) const;

    QString m_root;
};

} // namespace kest
