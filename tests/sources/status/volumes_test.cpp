/*
 * Checks how mounts become the volumes shown to a user, from single functions up to a whole
 * Sampler run. The first two tests give hand-written text and VolumeFacts to the parsing,
 * selection and sorting functions. The other two redirect Sampler's roots and replace its capacity
 * query with a lambda, so expected sizes come from the test and not from the machine's disks. That
 * lambda also serves as a probe: it shows which mount points were asked about, and in the last
 * test it must not be called at all.
 */
#include "platform/linux/udev_labels.h"
#include "sources/status/block_device.h"
#include "sources/status/mount_table.h"
#include "sources/status/sampler.h"
#include "sources/status/fixture_tree.h"

#include <gtest/gtest.h>

using namespace kest;

namespace {

// Decimal, not 1024-based. The LL suffix keeps products in 64 bits: 100 * GB is 100000000000.
constexpr qint64 GB = 1000LL * 1000 * 1000;

// Flattens a volume to one comparable string, such as "Backup|ext|100000000000|10000000000". Names
// used here must not contain '|', because FixtureSystem cuts the result at it.
QString describe(const Volume &v)
{
    return QStringLiteral("%1|%2|%3|%4").arg(v.name).arg(v.isInternal ? "int" : "ext").arg(v.totalBytes).arg(v.freeBytes);
}

} // namespace

TEST(Volumes, MountTableParsing)
{
    // After C++ unescaping the parser sees \040, octal for a space, and \134, octal for a
    // backslash. The first line also has two optional fields before the " - ", so the file system
    // type has no fixed column.
    const QByteArray text = "36 35 98:0 /mnt1 /mnt/a\\040b\\134c rw,noatime master:1 shared:2 - ext3 /dev/root rw\n"
                            "37 35 98:1 / /x rw - \n"          // truncated after the separator
                            "garbage\n"
                            "38 35 0:5 / /no\\09 rw - tmpfs none rw\n"; // not an octal escape
    const QList<MountEntry> m = parseMountInfo(text);
    // Stops the test on a wrong count, since the lines below index the list. Two of the four lines
    // are dropped, and the good line after them must still be read.
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].device, QStringLiteral("98:0"));
    EXPECT_EQ(m[0].root, QStringLiteral("/mnt1"));
    EXPECT_EQ(m[0].mountPoint, QStringLiteral("/mnt/a b\\c"));
    EXPECT_EQ(m[0].fsType, QStringLiteral("ext3"));
    EXPECT_EQ(m[0].source, QStringLiteral("/dev/root"));
    EXPECT_EQ(m[1].mountPoint, QStringLiteral("/no\\09"));
    // Udev escapes are hexadecimal: \x20 is a space and \x2f a slash, while \xzz has no hex digits
    // and stays as written.
    EXPECT_EQ(decodeUdevText(QStringLiteral("My\\x20Disk\\x2fA\\xzz")), QStringLiteral("My Disk/A\\xzz"));
}

TEST(Volumes, VolumeRules)
{
    // A volume that passes every rule, with 10 of 100 GB free and no label, so that each case
    // below changes only what it tests.
    auto facts = [](const char *mount) {
        VolumeFacts f;
        f.mountPoint = QString::fromUtf8(mount);
        f.isLocal = f.isBrowsable = true;
        f.isInternal = false;
        f.capacity = VolumeCapacity{100 * GB, 10 * GB, std::nullopt};
        return f;
    };
    VolumeFacts f = facts("/Volumes/Backup");
    EXPECT_EQ(describe(*volumeInfo(f)), QStringLiteral("Backup|ext|100000000000|10000000000"));
    f.capacity->availableForImportantUse = 25 * GB; // the larger of the two wins
    EXPECT_EQ(volumeInfo(f)->freeBytes, 25 * GB);
    // With both free figures unknown but the total known, the volume is kept and reports 0 free.
    f.capacity->available.reset();
    f.capacity->availableForImportantUse.reset();
    EXPECT_EQ(volumeInfo(f)->freeBytes, 0);
    // A label takes precedence over the last part of the mount point.
    f.label = QStringLiteral("라벨");
    EXPECT_EQ(volumeInfo(f)->name, QStringLiteral("라벨"));

    f = facts("/srv/data");
    f.isInternal = true; // an internal disk other than the start-up volume
    EXPECT_FALSE(volumeInfo(f));
    f.isInternal.reset(); // unknown counts as external
    EXPECT_FALSE(volumeInfo(f)->isInternal);

    // Root reverses the rule for unknown disks: here a missing isInternal gives internal. Its path
    // has no last part, so the name is "/".
    f = facts("/");
    f.isRoot = true;
    f.isInternal = std::nullopt;
    EXPECT_EQ(describe(*volumeInfo(f)), QStringLiteral("/|int|100000000000|10000000000"));

    // The unary plus turns each lambda into a plain function pointer; without it the four would
    // have different types and could not share one list.
    for (auto spoil : {+[](VolumeFacts &v) { v.isLocal = false; }, +[](VolumeFacts &v) { v.isBrowsable = false; },
                       +[](VolumeFacts &v) { v.capacity->total = 0; }, +[](VolumeFacts &v) { v.capacity.reset(); }}) {
        VolumeFacts bad = facts("/media/x");
        spoil(bad);
        EXPECT_FALSE(volumeInfo(bad));
    }

    // The other names are already in order, so the one move expected is "/" from third place to
    // first.
    QList<Volume> list{{"a", false, 1, 0}, {"b", false, 1, 0}, {"/", true, 1, 0}, {"c", false, 1, 0}};
    sortVolumes(list);
    QStringList order;
    for (const Volume &v : list)
        order << v.name;
    EXPECT_EQ(order, (QStringList{"/", "a", "b", "c"}));
}

TEST(Volumes, FixtureSystem)
{
    const QString root = test::fixture("disks");
    SamplerSetup setup;
    setup.roots.proc = root + QStringLiteral("/proc");
    setup.roots.sys = root + QStringLiteral("/sys");
    setup.roots.dev = root + QStringLiteral("/dev");
    setup.roots.run = root + QStringLiteral("/run");
    QStringList probed;
    // The path is recorded before the size is computed, so the total tells the probing order: 1 GB
    // for the first mount point asked about, 2 GB for the second.
    setup.capacity = [&](const QString &mountPoint) -> std::optional<VolumeCapacity> {
        probed << mountPoint;
        if (mountPoint == u"/media/user/Unreadable")
            return std::nullopt;
        if (mountPoint == u"/media/user/Empty")
            return VolumeCapacity{0, 0, std::nullopt};
        return VolumeCapacity{probed.size() * GB, GB / 2, std::nullopt};
    };
    const QList<Volume> volumes = Sampler(setup).volumes();

    // Sizes are cut off because they depend on the probing order.
    QStringList got;
    for (const Volume &v : volumes)
        got << describe(v).section(u'|', 0, 1);
    EXPECT_EQ(got, (QStringList{
                       "/|int",           // root, taken at its own mount rather than the earlier bind
                       "Backup Disk|ext", // USB disk, named by its udev label link
                       "KEST STICK|ext",  // removable, udev's encoded label
                       "My Image\\Disk|ext", // loop device: a disk image counts as external
                       "Pool|ext",        // btrfs: found through its mount source
                       "Unknown|ext",     // no sysfs entry: not known to be internal
                   }));
    // Network, virtual and system file systems are never touched, nor are second mounts
    // of a device already seen.
    for (const char *never : {"/proc", "/tmp", "/snap/core/1", "/mnt/nas", "/mnt/smb", "/mnt/remote", "/srv/home-bind",
                              "/srv/early-bind", "/var/lib/docker/overlay2/x/merged"})
        EXPECT_FALSE(probed.contains(QString::fromLatin1(never))) << never;
    EXPECT_EQ(volumes.first().totalBytes, GB); // "/" was the first probed
    EXPECT_EQ(volumes.first().freeBytes, GB / 2);
}

TEST(Volumes, UnreadableMountTable)
{
    SamplerSetup setup;
    setup.roots.proc = QStringLiteral("/nonexistent");
    // A call would fail the test, so the empty result has to come from having no mounts, not from
    // failed queries.
    setup.capacity = [](const QString &) -> std::optional<VolumeCapacity> { ADD_FAILURE(); return std::nullopt; };
    EXPECT_TRUE(Sampler(setup).volumes().isEmpty());
}
