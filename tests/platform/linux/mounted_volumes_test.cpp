/*
 * Checks the list of mounted volumes and the rules that sort file systems into network or local
 * and disks into internal or not. The first test reads the running machine and compares with
 * findmnt, so what it covers depends on what is mounted there. The others need no particular
 * machine: one passes type names to a static function, and one builds a small sysfs tree in a
 * temporary directory and asks about device numbers in it.
 */
#include "platform/linux/gio_mounted_volumes.h"

#include "platform_test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/sysmacros.h>

using namespace kest;
using kest::test::toolOutput;
using kest::test::writeText;

// The machine's own mounts against findmnt's reading of the same table.
TEST(GioMountedVolumes, RealMountsAgainstFindmnt)
{
    GioMountedVolumes mounts;
    const auto volumes = mounts.mountedVolumes();
    // Fatal, as the loop below dereferences the result.
    ASSERT_TRUE(volumes);

    int roots = 0;
    for (const MountedVolume &v : *volumes) {
        if (v.path == QLatin1String("/")) {
            ++roots;
            EXPECT_TRUE(v.isRootFileSystem);
            EXPECT_TRUE(v.isBrowsable);
            EXPECT_EQ(v.isLocal, true);
        } else {
            EXPECT_FALSE(v.isRootFileSystem) << qPrintable(v.path);
        }
        // Pseudo and memory file systems are never offered.
        for (const char *system : {"/proc", "/sys", "/dev", "/run"}) {
            const QString s = QString::fromUtf8(system);
            // The added slash keeps the match to whole path parts: /dev/shm lies under /dev, but
            // /devices does not.
            if (v.path == s || v.path.startsWith(s + QLatin1Char('/')))
                EXPECT_FALSE(v.isBrowsable) << qPrintable(v.path);
        }
    }
    // At least one, not exactly one, as a mount table can list / more than once when something is
    // mounted over it.
    EXPECT_GE(roots, 1);

    // Every mount findmnt calls real and that lies where users mount things is browsable.
    const QJsonArray real = QJsonDocument::fromJson(toolOutput(QStringLiteral("findmnt"),
                                                            {QStringLiteral("--real"), QStringLiteral("-J"),
                                                             QStringLiteral("-l")}))
                                .object()
                                .value(QStringLiteral("filesystems"))
                                .toArray();
    // Without entries the loop below would pass without checking anything. Output that is not the
    // expected JSON also ends here, because each conversion step then yields an empty value.
    ASSERT_FALSE(real.isEmpty());
    for (const QJsonValue &fs : real) {
        const QString target = fs.toObject().value(QStringLiteral("target")).toString();
        // Only mounts below /media/ are compared. On a machine that has none, this part checks
        // nothing further.
        if (!target.startsWith(QLatin1String("/media/")))
            continue;
        const auto found = std::find_if(volumes->begin(), volumes->end(),
                                        [&](const MountedVolume &v) { return v.path == target; });
        // Fatal, because found is dereferenced next and must not be the end iterator.
        ASSERT_NE(found, volumes->end()) << qPrintable(target);
        EXPECT_TRUE(found->isBrowsable) << qPrintable(target);
    }

    EXPECT_NE(mounts.startupVolumeName(), QString()); // a name or none, never empty text
}

TEST(GioMountedVolumes, NetworkFileSystems)
{
    for (const char *type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "davfs", "fuse.rclone", "ceph", "9p"})
        EXPECT_TRUE(GioMountedVolumes::isNetworkFileSystem(QString::fromUtf8(type), QStringLiteral("/mnt/x"))) << type;
    // Running through FUSE does not by itself mean network: fuseblk is local, while fuse.sshfs
    // above is not.
    for (const char *type : {"ext4", "vfat", "exfat", "btrfs", "fuseblk", "iso9660"})
        EXPECT_FALSE(GioMountedVolumes::isNetworkFileSystem(QString::fromUtf8(type), QStringLiteral("/media/x"))) << type;
    EXPECT_TRUE(GioMountedVolumes::isNetworkFileSystem(QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("/x")));
}

// A sysfs tree made for the test: disks with their flags.
TEST(SysfsBlockDevices, InternalRemovableUsbLoopAndMapped)
{
    QTemporaryDir sys;
    QDir s(sys.path());
    // Makes a disk directory with its removable flag and a link named after its device number, so
    // 8 and 16 give dev/block/8:16. A failed ASSERT in here leaves only the lambda, and the test
    // goes on.
    const auto disk = [&](const QString &devPath, const char *removable, int major, int minor) {
        ASSERT_TRUE(s.mkpath(devPath));
        writeText(sys.filePath(devPath + QStringLiteral("/removable")), removable);
        ASSERT_TRUE(s.mkpath(QStringLiteral("dev/block")));
        QFile::link(sys.filePath(devPath), sys.filePath(QStringLiteral("dev/block/%1:%2").arg(major).arg(minor)));
    };
    // A partition gets no removable file of its own, so the answer for it has to come from the
    // disk directory above. Call disk first: it creates dev/block, and without that directory the
    // link cannot be made.
    const auto partition = [&](const QString &diskPath, const QString &name, int major, int minor) {
        const QString p = diskPath + QLatin1Char('/') + name;
        ASSERT_TRUE(s.mkpath(p));
        writeText(sys.filePath(p + QStringLiteral("/partition")), "1");
        QFile::link(sys.filePath(p), sys.filePath(QStringLiteral("dev/block/%1:%2").arg(major).arg(minor)));
    };

    disk(QStringLiteral("devices/pci0000:00/0000:00:1f.2/ata1/block/sda"), "0", 8, 0);
    partition(QStringLiteral("devices/pci0000:00/0000:00:1f.2/ata1/block/sda"), QStringLiteral("sda1"), 8, 1);
    // Its removable flag is 0, just like sda's, so only the USB part of the path tells the two
    // apart.
    disk(QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-1/block/sdb"), "0", 8, 16);
    disk(QStringLiteral("devices/platform/mmc/block/mmcblk0"), "1", 179, 0);
    // Not flagged removable either; what sets it apart is being a loop device under
    // devices/virtual.
    disk(QStringLiteral("devices/virtual/block/loop0"), "0", 7, 0);
    disk(QStringLiteral("devices/virtual/block/dm-0"), "0", 254, 0);
    // The flag of dm-0 says nothing about the disk beneath it. The link in slaves leads to sdb,
    // and the expected answer follows from there.
    ASSERT_TRUE(s.mkpath(QStringLiteral("devices/virtual/block/dm-0/slaves")));
    QFile::link(sys.filePath(QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-1/block/sdb")),
                sys.filePath(QStringLiteral("devices/virtual/block/dm-0/slaves/sdb")));

    const SysfsBlockDevices devices(sys.path());
    EXPECT_EQ(devices.isInternal(makedev(8, 0)), true);
    EXPECT_EQ(devices.isInternal(makedev(8, 1)), true);  // a partition of the fixed disk
    EXPECT_EQ(devices.isInternal(makedev(8, 16)), false); // on USB
    EXPECT_EQ(devices.isInternal(makedev(179, 0)), false); // removable
    EXPECT_EQ(devices.isInternal(makedev(7, 0)), false);   // a disk image
    EXPECT_EQ(devices.isInternal(makedev(254, 0)), false); // mapped onto the USB disk
    // No link exists for 1:99, so the answer is unknown, which callers can tell apart from false.
    EXPECT_EQ(devices.isInternal(makedev(1, 99)), std::nullopt);
}
