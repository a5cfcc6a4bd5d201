// GIO first: its headers use "signals" as a name, which Qt defines as a keyword.
#include <gio/gunixmounts.h>

#include "platform/linux/gio_mounted_volumes.h"
#include "platform/linux/udev_labels.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace kest {

namespace {

QString fromGlib(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

GioMountedVolumes::GioMountedVolumes(SysfsBlockDevices blockDevices)
    : m_blockDevices(std::move(blockDevices))
{
}

bool GioMountedVolumes::isNetworkFileSystem(const QString &fsType, const QString &mountPath)
{
    static const QStringList network = {
        QStringLiteral("nfs"),        QStringLiteral("nfs4"),       QStringLiteral("cifs"),
        QStringLiteral("smb3"),       QStringLiteral("smbfs"),      QStringLiteral("fuse.sshfs"),
        QStringLiteral("davfs"),      QStringLiteral("fuse.rclone"), QStringLiteral("afs"),
        QStringLiteral("ceph"),       QStringLiteral("glusterfs"),  QStringLiteral("fuse.glusterfs"),
        QStringLiteral("9p"),
    };
    if (network.contains(fsType))
        return true;
    // GVfs exposes its remote locations as one FUSE mount below the runtime folder.
    const QString gvfs = QStringLiteral("/run/user/%1/gvfs").arg(getuid());
    return fsType == QLatin1String("fuse.gvfsd-fuse") || mountPath == gvfs
        || mountPath.startsWith(gvfs + QLatin1Char('/'));
}

std::optional<QString> GioMountedVolumes::startupVolumeName()
{
    const QString name = QStorageInfo::root().name();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QList<MountedVolume>> GioMountedVolumes::mountedVolumes()
{
    GList *mounts = g_unix_mounts_get(nullptr);
    if (!mounts)
        return std::nullopt;

    QList<MountedVolume> volumes;
    for (GList *l = mounts; l; l = l->next) {
        auto *entry = static_cast<GUnixMountEntry *>(l->data);
        const QString path = fromGlib(g_unix_mount_get_mount_path(entry));
        const QString fsType = fromGlib(g_unix_mount_get_fs_type(entry));
        const QString device = fromGlib(g_unix_mount_get_device_path(entry));
        if (path.isEmpty())
            continue;
        // A hidden volume: one that lies inside a dot folder.
        if (path.contains(QLatin1String("/.")))
            continue;

        MountedVolume v;
        v.path = path;
        v.isRootFileSystem = path == QLatin1String("/");
        // Decided from the mount table alone; only block-device mounts get an access check.
        v.isBrowsable = v.isRootFileSystem || g_unix_mount_guess_should_display(entry);
        v.isLocal = !isNetworkFileSystem(fsType, path);

        // Only the device node is looked at, never the mounted file system.
        struct stat st {};
        if (*v.isLocal && device.startsWith(QLatin1Char('/'))
            && ::stat(QFile::encodeName(device).constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
            v.isInternal = m_blockDevices.isInternal(st.st_rdev);
            v.name = labelFromByLabelLinks(QStringLiteral("/dev"), device);
        }
        volumes.append(v);
    }
    g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    return volumes;
}

} // namespace kest
