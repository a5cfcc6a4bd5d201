#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kest {

// Finds the image file for an icon name in an XDG icon theme, its inherited themes and
// hicolor, then in the flat pixmap folders. Reads index.theme files once, at construction;
// lookups only test for files, so a const object may be shared between threads.
class IconTheme
{
public:
    // baseDirs: the folders holding themes, searched in order; pixmapDirs: flat fallbacks.
    IconTheme(const QString &themeName, const QStringList &baseDirs, const QStringList &pixmapDirs);

    // $XDG_DATA_HOME/icons, ~/.icons, then each $XDG_DATA_DIRS/icons.
    static QStringList defaultBaseDirs();
    static QStringList defaultPixmapDirs();

    // The file that best serves pixelSize for the first of names found in the nearest theme;
    // an absolute name is taken as the file itself. Empty when none is found.
    QString lookup(const QStringList &names, int pixelSize) const;

    // The themes searched, nearest first (for diagnostics and tests).
    QStringList chain() const;

private:
    struct Dir {
        QString path;
        enum Type { Fixed, Scalable, Threshold } type = Threshold;
        int size = 0;
        int minSize = 0;
        int maxSize = 0;
        int threshold = 2;
    };
    struct Theme {
        QString name;
        QList<Dir> dirs;
        QStringList roots; // <base>/<name> for each base folder that has the theme
    };

    void addTheme(const QString &name, int depth);
    QString lookupInTheme(const Theme &theme, const QString &name, int pixelSize) const;
    static QString findFile(const Theme &theme, const Dir &dir, const QString &name);
    static int distance(const Dir &dir, int pixelSize);

    QStringList baseDirs_;
    QStringList pixmapDirs_;
    QList<Theme> chain_;
};

} // namespace kest
