/*
 * Decodes udev's escaped names and finds a device's label by comparing resolved link targets.
 */
#include "platform/linux/udev_labels.h"

#include <QDir>
#include <QFileInfo>

namespace kest {

QString decodeUdevText(const QString &text)
{
    QByteArray out;
    const QByteArray in = text.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        // An escape takes four bytes: "My\x20Disk" becomes "My Disk". One cut short or with bad
        // digits is copied as it stands. Bytes are collected before the UTF-8 decoding, since one
        // character may span several escapes.
        if (in.at(i) == '\\' && i + 3 < in.size() && in.at(i + 1) == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(in.at(i));
    }
    return QString::fromUtf8(out);
}

std::optional<QString> labelFromByLabelLinks(const QString &devFolder, const QString &node)
{
    const QString target = QFileInfo(node).canonicalFilePath();
    if (target.isEmpty())
        return std::nullopt;
    const QDir folder(devFolder + QStringLiteral("/disk/by-label"));
    // QDir::System lets through links to device nodes, which count as system files.
    for (const QFileInfo &link : folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (link.canonicalFilePath() == target)
            return decodeUdevText(link.fileName());
    return std::nullopt;
}

} // namespace kest
