/*
 * Finds out whether the device behind a mount is internal and what label its file system carries.
 * sysDevice first resolves the mount to a canonical sysfs folder, a node name and a device number,
 * which the later steps build their paths from. The label then comes from the first source that
 * has one: udev's record, the by-label links, or the superblock. When no sysfs folder is found,
 * the facts keep their defaults.
 */
#include "sources/status/block_device.h"

#include "platform/linux/sysfs_block_devices.h"
#include "platform/linux/udev_labels.h"

#include "sources/status/small_file.h"

#include <QDir>
#include <QFileInfo>

#include <blkid/blkid.h>

#include <cstring>

namespace kest {

namespace {

struct SysDevice {
    QString path;    // canonical sysfs folder of the device (a partition or a whole disk)
    QString devName; // its node below /dev
    QString device;  // "major:minor"
};

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/');
}

bool isSafeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    // Splitting keeps empty parts, so "a//b" and "a/" are refused like "a/../b", while
    // "mapper/home" passes.
    for (const QString &part : path.split(u'/'))
        if (!isPlainName(part))
            return false;
    return true;
}

std::optional<SysDevice> sysDevice(const SystemRoots &roots, const MountEntry &mount)
{
    // canonicalFilePath is empty when the entry does not exist, and that is what starts the
    // fallback through the mount source.
    QString path = QFileInfo(roots.sys + QStringLiteral("/dev/block/") + mount.device).canonicalFilePath();
    if (path.isEmpty() && mount.source.startsWith(u"/dev/")) {
        // File systems that report an anonymous device number (btrfs) name their device
        // in the mount source instead, possibly through a link (/dev/mapper/...).
        const QString node = roots.dev + mount.source.mid(4);
        // "/dev/mapper/home" was turned into "/mapper/home" below roots.dev. Following the link
        // gives the kernel's name, such as "dm-0", which is how sysfs lists it; a node that does
        // not exist falls back to the last part of its path.
        QString name = QFileInfo(QFileInfo(node).canonicalFilePath()).fileName();
        if (name.isEmpty())
            name = QFileInfo(node).fileName();
        if (isPlainName(name))
            path = QFileInfo(roots.sys + QStringLiteral("/class/block/") + name).canonicalFilePath();
    }
    if (path.isEmpty())
        return std::nullopt;
    SysDevice d{path, {}, mount.device};
    QString major, minor;
    if (const auto uevent = readSmallFile(path + QStringLiteral("/uevent"), 64 * 1024)) {
        for (const QString &line : QString::fromUtf8(*uevent).split(u'\n')) {
            if (line.startsWith(u"DEVNAME="))
                d.devName = line.mid(8);
            else if (line.startsWith(u"MAJOR="))
                major = line.mid(6);
            else if (line.startsWith(u"MINOR="))
                minor = line.mid(6);
        }
    }
    // An anonymous number from the mount names no block device, and udevLabel builds its file name
    // from this field, so the uevent's numbers replace it, but only as a pair.
    if (!major.isEmpty() && !minor.isEmpty())
        d.device = major + u':' + minor;
    // An absent DEVNAME is empty and fails the check too, so the folder's name serves in both
    // cases.
    if (!isSafeRelativePath(d.devName))
        d.devName = QFileInfo(path).fileName();
    return d;
}

std::optional<QString> udevLabel(const SystemRoots &roots, const SysDevice &d)
{
    const auto data = readSmallFile(roots.run + QStringLiteral("/udev/data/b") + d.device, 256 * 1024);
    if (!data)
        return std::nullopt;
    std::optional<QString> plain;
    for (const QString &line : QString::fromUtf8(*data).split(u'\n')) {
        // The encoded form wins at once because it can be decoded back to the exact label, while
        // udev replaces some characters in the plain one. The plain value is only remembered, as
        // the encoded line may still follow. The lengths 18 and 14 are those of the prefixes, so
        // an empty value is passed over.
        if (line.startsWith(u"E:ID_FS_LABEL_ENC=") && line.size() > 18)
            return decodeUdevText(line.mid(18));
        if (line.startsWith(u"E:ID_FS_LABEL=") && line.size() > 14)
            plain = line.mid(14);
    }
    return plain;
}

std::optional<QString> byLabelLink(const SystemRoots &roots, const QString &node)
{
    return labelFromByLabelLinks(roots.dev, node);
}

// Reads the label from the file system's superblock; needs read access to the device,
// which a user normally has only for devices of their own (udev's record covers the rest).
std::optional<QString> superblockLabel(const QString &node)
{
    if (!QFileInfo(node).exists())
        return std::nullopt;
    // Opening fails without read access to the device, and the label is then none.
    blkid_probe probe = blkid_new_probe_from_filename(node.toLocal8Bit().constData());
    if (!probe)
        return std::nullopt;
    std::optional<QString> label;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
    const char *value = nullptr;
    size_t length = 0;
    // Zero means one clear result; nothing found, an ambiguous match or an error all leave the
    // label absent. `value` points into the probe's memory, so the text is copied before the probe
    // is freed, and strnlen leaves out a terminating zero that `length` may count.
    if (blkid_do_safeprobe(probe) == 0 && blkid_probe_lookup_value(probe, "LABEL", &value, &length) == 0 && value)
        label = QString::fromUtf8(value, qsizetype(strnlen(value, length)));
    blkid_free_probe(probe);
    if (label && label->isEmpty())
        label.reset();
    return label;
}

} // namespace

BlockDeviceFacts blockDeviceFacts(const SystemRoots &roots, const MountEntry &mount)
{
    BlockDeviceFacts facts;
    const auto d = sysDevice(roots, mount);
    if (!d)
        return facts;
    facts.internal = SysfsBlockDevices(roots.sys).isInternalFolder(d->path);
    const QString node = roots.dev + u'/' + d->devName;
    facts.label = udevLabel(roots, *d);
    // Later sources are asked only while the label is absent, so the device itself is opened last
    // and only if needed.
    if (!facts.label)
        facts.label = byLabelLink(roots, node);
    if (!facts.label)
        facts.label = superblockLabel(node);
    return facts;
}

} // namespace kest
