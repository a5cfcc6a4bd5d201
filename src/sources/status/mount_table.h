#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kest {

// One line of /proc/self/mountinfo, escapes decoded.
struct MountEntry {
    QString device; // "major:minor"
    QString root;   // the folder of the file system mounted here ("/" unless a bind mount)
    QString mountPoint;
    QString fsType;
    QString source;
};

// Lines in mount order; malformed lines are passed over.
QList<MountEntry> parseMountInfo(const QByteArray &text);

// Undoes the kernel's octal escapes (\040 space, \011 tab, \012 line feed, \134 backslash).
QString decodeMountField(const QByteArray &field);

// A disk file system that the user browses (not proc, sysfs, tmpfs, overlay, cgroup,
// squashfs and the like) and that lives on a local device (not NFS, SMB, sshfs, 9p or Ceph).
// Decided from the type alone, before anything touches the mount: a dead network mount
// would hang the caller.
bool isLocalDiskFileSystem(const QString &fsType);

} // namespace kest
