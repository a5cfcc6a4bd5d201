/*
 * Turns the mount table into the list of volumes to show. listVolumes() reads and parses the
 * table, reduces it to one mount per disk device, collects the facts of each and lets volumeInfo()
 * decide whether it is listed and under what name. The start-up volume is moved to the front at
 * the end, since the internal mark that the sort relies on is set by volumeInfo().
 */
#include "sources/status/volumes.h"

#include "sources/status/block_device.h"
#include "sources/status/mount_table.h"
#include "sources/status/small_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <limits>
#include <sys/statvfs.h>

namespace kest {

namespace {

// Stops at the largest qint64 instead of wrapping. With 4096-byte blocks the limit is
// 2251799813685247 blocks; one more would make 2^63 bytes. The zero test guards the division.
qint64 bytesOf(quint64 blocks, quint64 blockSize)
{
    constexpr quint64 max = quint64(std::numeric_limits<qint64>::max());
    if (blockSize != 0 && blocks > max / blockSize)
        return std::numeric_limits<qint64>::max();
    return qint64(blocks * blockSize);
}

// The mounts worth a look, one per device: a device mounted twice (a bind mount, a second
// mount point) keeps its first mount, unless a later one is the start-up volume itself.
QList<MountEntry> distinctDiskMounts(const QList<MountEntry> &mounts)
{
    QList<MountEntry> kept;
    // Maps a device to its index in kept. Entries are replaced in place and never removed, so the
    // indexes stay valid.
    QHash<QString, qsizetype> byDevice;
    for (const MountEntry &m : mounts) {
        if (!isLocalDiskFileSystem(m.fsType))
            continue;
        const auto seen = byDevice.constFind(m.device);
        if (seen == byDevice.cend()) {
            byDevice.insert(m.device, kept.size());
            kept.append(m);
        } else if (m.mountPoint == u"/" && kept.at(*seen).mountPoint != u"/") {
            // The start-up mount takes over the earlier one's place: a device mounted at /home and
            // then at / is kept once, as /, in the first position.
            kept[*seen] = m;
        }
    }
    return kept;
}

} // namespace

std::optional<VolumeCapacity> statvfsCapacity(const QString &mountPoint)
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(mountPoint).constData(), &s) != 0)
        return std::nullopt;
    VolumeCapacity c;
    c.total = bytesOf(s.f_blocks, s.f_frsize);
    c.available = bytesOf(s.f_bavail, s.f_frsize);
    return c;
}

std::optional<Volume> volumeInfo(const VolumeFacts &facts)
{
    if (!facts.isBrowsable || !facts.isLocal || !facts.capacity || facts.capacity->total <= 0)
        return std::nullopt;
    Volume v;
    // Being the root decides first, so a start-up volume on an external disk is also marked
    // internal. For the others an unknown isInternal counts as external, and the volume is listed.
    if (facts.isRoot)
        v.isInternal = true;
    else if (facts.isInternal.value_or(false))
        return std::nullopt; // only the start-up disk stands for the computer's own storage
    const VolumeCapacity &c = *facts.capacity;
    // statvfsCapacity() leaves availableForImportantUse unset, so its plain available figure wins
    // here; with neither known, the free space is 0.
    v.freeBytes = std::max(c.availableForImportantUse.value_or(0), c.available.value_or(0));
    v.totalBytes = c.total;
    if (facts.label && !facts.label->isEmpty())
        v.name = *facts.label;
    else if (facts.mountPoint == u"/")
        v.name = QStringLiteral("/");
    else
        v.name = QFileInfo(facts.mountPoint).fileName();
    return v;
}

void sortVolumes(QList<Volume> &volumes)
{
    std::stable_partition(volumes.begin(), volumes.end(), [](const Volume &v) { return v.isInternal; });
}

QList<Volume> listVolumes(const SystemRoots &roots, const CapacityProbe &capacity)
{
    // A table over 16 MiB reads as nothing, which gives an empty list just as an unreadable one
    // does.
    const auto text = readSmallFile(roots.proc + QStringLiteral("/self/mountinfo"), 16 << 20);
    if (!text)
        return {};
    QList<Volume> out;
    for (const MountEntry &m : distinctDiskMounts(parseMountInfo(*text))) {
        const BlockDeviceFacts device = blockDeviceFacts(roots, m);
        VolumeFacts facts;
        facts.mountPoint = m.mountPoint;
        facts.label = device.label;
        facts.isRoot = m.mountPoint == u"/";
        facts.isInternal = device.internal;
        facts.isLocal = true;     // network file systems were left out by type
        facts.isBrowsable = true; // and so were the system's own
        // The probe must hold a function, as calling an empty one throws; Sampler's constructor
        // fills it in. A mount whose probe gives nothing is dropped by volumeInfo().
        facts.capacity = capacity(m.mountPoint);
        if (auto v = volumeInfo(facts))
            out.append(std::move(*v));
    }
    sortVolumes(out);
    return out;
}

} // namespace kest
