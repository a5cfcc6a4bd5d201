#pragma once

#include <QImage>
#include <QString>

namespace kest {

// The icon the desktop shows for a path. Callable from any thread (works on QImage only).
class FileIcons {
public:
    virtual ~FileIcons() = default;

    // `kind` is the sidebar or listing kind of the entry ("volume", "network", "folder",
    // "file", ...), a hint for volumes whose mount point looks like any folder. A null
    // image when no icon can be found.
    virtual QImage iconFor(const QString &path, const QString &kind) = 0;
};

} // namespace kest
