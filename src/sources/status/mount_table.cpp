/*
 * Turns mountinfo text into entries and tells local disk file systems by their type. Lines are
 * split at spaces before their fields are decoded, because a decoded path may itself contain
 * spaces.
 */
#include "sources/status/mount_table.h"

#include <QSet>

namespace kest {

QString decodeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // A backslash without three octal digits after it is kept as an ordinary character.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                // The digits 040 read in base 8 are 32, a space.
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    // Converted only when all bytes are in place, since a UTF-8 character may span several of
    // them.
    return QString::fromUtf8(out);
}

QList<MountEntry> parseMountInfo(const QByteArray &text)
{
    QList<MountEntry> out;
    for (const QByteArray &line : text.split('\n')) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        const QList<QByteArray> f = line.split(' ');
        // The number of optional fields varies, so the type is located from the lone dash. The
        // search starts behind the six fixed fields, where a mount point cannot be mistaken for
        // it.
        const qsizetype dash = f.indexOf(QByteArray("-"), 6);
        // Both the type and the source must follow the dash. The empty piece after the last line
        // feed is dropped here too.
        if (f.size() < 7 || dash < 0 || dash + 2 >= f.size())
            continue;
        MountEntry e;
        e.device = QString::fromLatin1(f.at(2));
        e.root = decodeMountField(f.at(3));
        e.mountPoint = decodeMountField(f.at(4));
        e.fsType = decodeMountField(f.at(dash + 1));
        e.source = decodeMountField(f.at(dash + 2));
        if (!e.mountPoint.startsWith(u'/'))
            continue;
        out.append(std::move(e));
    }
    return out;
}

bool isLocalDiskFileSystem(const QString &fsType)
{
    static const QSet<QString> disks = {
        QStringLiteral("ext2"),    QStringLiteral("ext3"),  QStringLiteral("ext4"),    QStringLiteral("xfs"),
        QStringLiteral("btrfs"),   QStringLiteral("f2fs"),  QStringLiteral("vfat"),    QStringLiteral("exfat"),
        QStringLiteral("ntfs"),    QStringLiteral("ntfs3"), QStringLiteral("fuseblk"), QStringLiteral("hfsplus"),
        QStringLiteral("zfs"),     QStringLiteral("iso9660"), QStringLiteral("udf"),
    };
    // The whole type must match: fuseblk is in the set, while fuse.sshfs is not.
    return disks.contains(fsType);
}

} // namespace kest
