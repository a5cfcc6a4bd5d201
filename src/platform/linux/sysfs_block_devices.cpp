/*
 * Decides from sysfs whether a block device is a fixed disk. Both public methods end in
 * isInternalAt(), which steps from partition to disk and from mapped device to the device below
 * until it reaches a folder whose own facts decide. An empty answer means that a link or attribute
 * could not be read.
 */
#include "platform/linux/sysfs_block_devices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/sysmacros.h>

namespace kest {

namespace {

std::optional<QByteArray> readSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.read(64).trimmed();
}

} // namespace

SysfsBlockDevices::SysfsBlockDevices(QString sysfsRoot)
    : m_root(std::move(sysfsRoot))
{
}

std::optional<bool> SysfsBlockDevices::isInternal(dev_t device) const
{
    // Device 8:1 is looked up as /dev/block/8:1 under the root; the tests further on need the path
    // this link resolves to.
    const QString link = m_root + QStringLiteral("/dev/block/%1:%2").arg(major(device)).arg(minor(device));
    const QString dir = QFileInfo(link).canonicalFilePath();
    if (dir.isEmpty())
        return std::nullopt;
    return isInternalFolder(dir);
}

std::optional<bool> SysfsBlockDevices::isInternalFolder(const QString &deviceDir) const
{
    return isInternalAt(deviceDir, 0);
}

std::optional<bool> SysfsBlockDevices::isInternalAt(const QString &blockDir, int depth) const
{
    // A partition's own folder lies inside its disk's folder.
    QString disk = blockDir;
    if (QFileInfo::exists(blockDir + QStringLiteral("/partition")))
        disk = QFileInfo(blockDir).path();

    const QString name = QFileInfo(disk).fileName();
    if (name.startsWith(QLatin1String("loop")))
        return false;

    // Mapped devices (encryption, volume groups) take their facts from what lies below.
    const QStringList below = QDir(disk + QStringLiteral("/slaves"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Only the first device by name is followed. The bound ends the recursion: at depth 8 the
    // folder's own attributes decide even if it has slaves.
    if (!below.isEmpty() && depth < 8) {
        const QString next = QFileInfo(disk + QStringLiteral("/slaves/") + below.first()).canonicalFilePath();
        if (next.isEmpty())
            return std::nullopt;
        return isInternalAt(next, depth + 1);
    }

    const auto removable = readSmallFile(disk + QStringLiteral("/removable"));
    if (!removable)
        return std::nullopt;
    if (*removable != "0")
        return false;
    // A USB disk can report 0 as removable, so the resolved path is searched for a bus folder such
    // as usb1.
    return !disk.contains(QLatin1String("/usb"));
}

} // namespace kest
