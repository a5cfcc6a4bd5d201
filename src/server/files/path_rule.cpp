/*
 * Decides which paths may be served, by text alone and without touching the file system. A path is
 * standardised first and then compared with each root, so "." and ".." segments cannot disguise
 * where it leads.
 */
#include "server/files/path_rule.h"

#include <QStringList>

namespace kest {

QString standardizedPath(const QString &path)
{
    QStringList segments;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        // "/a/b/../c" drops "b" and gives "/a/c". In "/../../x" both ".." segments stay, because a
        // kept ".." is not taken back by the next one.
        if (segment == QLatin1String("..") && !segments.isEmpty() && segments.last() != QLatin1String("..")) {
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

QString lastPathComponent(const QString &path)
{
    QStringView p(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1).toString();
}

std::optional<QString> allowedPath(const QString &path, const QList<DesktopItem> &roots)
{
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(u'\0')))
        return std::nullopt;
    const QString standardized = standardizedPath(path);
    // Only ".." segments with nothing left to take back survive standardising.
    if (standardized.contains(QLatin1String("/../")) || standardized.endsWith(QLatin1String("/..")))
        return std::nullopt;

    // Composed form serves the comparison alone; the returned path keeps its own spelling, since
    // Linux file names are compared byte by byte.
    const QString p = standardized.normalized(QString::NormalizationForm_C);
    for (const DesktopItem &root : roots) {
        const QString r = root.path.normalized(QString::NormalizationForm_C);
        if (p == r)
            return standardized;
        // The closing slash keeps root "/home/a" from admitting "/home/ab". Root "/" already has
        // one, and "//" would match nothing.
        const QString below = r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/');
        if (p.startsWith(below))
            return standardized;
    }
    return std::nullopt;
}

bool isAllowedPath(const QString &path, const QList<DesktopItem> &roots)
{
    return allowedPath(path, roots).has_value();
}

} // namespace kest
