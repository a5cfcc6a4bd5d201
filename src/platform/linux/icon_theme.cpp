/*
 * The constructor reads index.theme files into chain_, a list of themes with their size folders
 * and root folders, and lookups then walk that list without changing it. addTheme recurses through
 * the parents a theme inherits, so the order of chain_ is the order of preference. A lookup tries
 * absolute paths, then each theme in turn, where distance ranks the folders and findFile probes
 * the disk, and last the flat pixmap folders.
 */
#include "platform/linux/icon_theme.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <glib.h>

#include <climits>
#include <memory>

namespace kest {

namespace {

// The order is the precedence within one folder: a PNG hides an SVG of the same name.
const char *const extensions[] = {".png", ".svg", ".xpm"};
constexpr int maxInheritanceDepth = 8;

struct KeyFileDeleter {
    void operator()(GKeyFile *f) const { g_key_file_free(f); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

QString keyText(GKeyFile *file, const char *group, const char *key)
{
    gchar *value = g_key_file_get_string(file, group, key, nullptr);
    QString text = value ? QString::fromUtf8(value) : QString();
    g_free(value);
    return text;
}

int keyInt(GKeyFile *file, const QByteArray &group, const char *key, int fallback)
{
    GError *error = nullptr;
    // GLib returns 0 both for a stored 0 and for a failure, so only the error tells a missing or
    // malformed key from a real zero.
    const int value = g_key_file_get_integer(file, group.constData(), key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return value;
}

QStringList splitList(const QString &text)
{
    QStringList items;
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

} // namespace

IconTheme::IconTheme(const QString &themeName, const QStringList &baseDirs, const QStringList &pixmapDirs)
    : baseDirs_(baseDirs), pixmapDirs_(pixmapDirs)
{
    if (!themeName.isEmpty())
        addTheme(themeName, 0);
    // Added last so that it serves as the final fallback; if an inherited theme already brought it
    // in, the duplicate check in addTheme keeps its earlier place.
    addTheme(QStringLiteral("hicolor"), 0);
}

QStringList IconTheme::defaultBaseDirs()
{
    QStringList dirs;
    const QStringList data = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        dirs << data.first() + QStringLiteral("/icons");
    dirs << QDir::homePath() + QStringLiteral("/.icons");
    for (qsizetype i = 1; i < data.size(); ++i)
        dirs << data.at(i) + QStringLiteral("/icons");
    return dirs;
}

QStringList IconTheme::defaultPixmapDirs()
{
    return {QStringLiteral("/usr/share/pixmaps")};
}

QStringList IconTheme::chain() const
{
    QStringList names;
    for (const Theme &theme : chain_)
        names << theme.name;
    return names;
}

void IconTheme::addTheme(const QString &name, int depth)
{
    // The name becomes one path component below a base folder, so a slash or a leading dot is
    // refused. Depths 0 to 8 are accepted.
    if (depth > maxInheritanceDepth || name.contains(u'/') || name.startsWith(u'.'))
        return;
    // A theme keeps its first place in the chain. This also ends inheritance cycles: if A inherits
    // B and B inherits A, the second A returns here.
    for (const Theme &theme : chain_)
        if (theme.name == name)
            return;

    // The first base folder that holds the theme's index describes it.
    KeyFile index;
    for (const QString &base : baseDirs_) {
        const QString path = base + u'/' + name + QStringLiteral("/index.theme");
        if (!QFileInfo::exists(path))
            continue;
        KeyFile file(g_key_file_new());
        // An index that cannot be parsed does not end the search; the next base folder may hold a
        // readable one.
        if (g_key_file_load_from_file(file.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr)) {
            index = std::move(file);
            break;
        }
    }
    if (!index)
        return;

    Theme theme;
    theme.name = name;
    // Roots come from every base folder with a folder of this name, even one without an
    // index.theme, so icons added there are found through the index read above.
    for (const QString &base : baseDirs_)
        if (QFileInfo(base + u'/' + name).isDir())
            theme.roots << base + u'/' + name;
    for (const QString &dirName : splitList(keyText(index.get(), "Icon Theme", "Directories"))) {
        const QByteArray group = dirName.toUtf8();
        if (keyInt(index.get(), group, "Scale", 1) != 1)
            continue;
        Dir dir;
        dir.path = dirName;
        dir.size = keyInt(index.get(), group, "Size", 0);
        // A missing or non-numeric Size comes back as 0 and drops the folder too.
        if (dir.size <= 0)
            continue;
        const QString type = keyText(index.get(), group.constData(), "Type");
        dir.type = type == QLatin1String("Fixed")      ? Dir::Fixed
                   : type == QLatin1String("Scalable") ? Dir::Scalable
                                                       : Dir::Threshold;
        dir.minSize = keyInt(index.get(), group, "MinSize", dir.size);
        dir.maxSize = keyInt(index.get(), group, "MaxSize", dir.size);
        dir.threshold = keyInt(index.get(), group, "Threshold", 2);
        theme.dirs << dir;
    }
    const QStringList parents = splitList(keyText(index.get(), "Icon Theme", "Inherits"));
    // Appended before its parents are visited: this puts the theme ahead of them and lets the
    // duplicate check see it during the recursion.
    chain_ << theme;
    for (const QString &parent : parents)
        addTheme(parent, depth + 1);
}

QString IconTheme::lookup(const QStringList &names, int pixelSize) const
{
    // This pass covers all names first, so an existing absolute path late in the list beats a
    // theme icon for an earlier name.
    for (const QString &name : names)
        if (QDir::isAbsolutePath(name) && QFileInfo(name).isFile())
            return name;
    // Themes are the outer loop: with names {a, b}, b in the nearest theme wins over a in a parent
    // theme.
    for (const Theme &theme : chain_)
        for (const QString &name : names) {
            if (name.isEmpty() || name.contains(u'/'))
                continue;
            const QString file = lookupInTheme(theme, name, pixelSize);
            if (!file.isEmpty())
                return file;
        }
    for (const QString &name : names) {
        if (name.isEmpty() || name.contains(u'/'))
            continue;
        for (const QString &dir : pixmapDirs_)
            for (const char *ext : extensions) {
                const QString path = dir + u'/' + name + QLatin1String(ext);
                if (QFileInfo(path).isFile())
                    return path;
            }
    }
    return {};
}

QString IconTheme::lookupInTheme(const Theme &theme, const QString &name, int pixelSize) const
{
    // The first folder that serves the size itself wins; failing that the nearest, the larger
    // one on a tie, since shrinking an image loses less than enlarging it.
    QString best;
    int bestDistance = INT_MAX;
    int bestSize = 0;
    for (const Dir &dir : theme.dirs) {
        const int d = distance(dir, pixelSize);
        // Folders that cannot improve on the best are skipped before the disk is touched. For 40
        // pixels, fixed folders of 32 and 48 are both 8 away, and 48 wins in either order.
        if (d > bestDistance || (d == bestDistance && dir.size <= bestSize))
            continue;
        const QString file = findFile(theme, dir, name);
        if (file.isEmpty())
            continue;
        if (d == 0)
            return file;
        best = file;
        bestDistance = d;
        bestSize = dir.size;
    }
    return best;
}

QString IconTheme::findFile(const Theme &theme, const Dir &dir, const QString &name)
{
    // Roots go before extensions, so an XPM in an earlier root wins over a PNG in a later one.
    for (const QString &root : theme.roots)
        for (const char *ext : extensions) {
            const QString path = root + u'/' + dir.path + u'/' + name + QLatin1String(ext);
            if (QFileInfo(path).isFile())
                return path;
        }
    return {};
}

int IconTheme::distance(const Dir &dir, int pixelSize)
{
    switch (dir.type) {
    case Dir::Fixed:
        return std::abs(dir.size - pixelSize);
    case Dir::Scalable:
        if (pixelSize < dir.minSize)
            return dir.minSize - pixelSize;
        if (pixelSize > dir.maxSize)
            return pixelSize - dir.maxSize;
        return 0;
    case Dir::Threshold:
        // Size 48 with threshold 2 serves 46 to 50 at distance 0; a request for 44 is 2 away and
        // one for 53 is 3 away.
        if (pixelSize < dir.size - dir.threshold)
            return dir.size - dir.threshold - pixelSize;
        if (pixelSize > dir.size + dir.threshold)
            return pixelSize - dir.size - dir.threshold;
        return 0;
    }
    return INT_MAX;
}

} // namespace kest
