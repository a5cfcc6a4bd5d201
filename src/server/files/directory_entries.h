#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// One entry of a folder as the folder lists it.
struct DirectoryEntry {
    QString name;
    QString path;
    // The entry's own values (a symbolic link is not followed); none when they cannot be
    // read.
    std::optional<bool> isDirectory;
    // Packages (folders shown as one file) do not exist here; always false when read.
    std::optional<bool> isPackage;
};

// The entries of a folder in the order the file system returns them, "." and ".." and
// hidden (dot) entries left out; none when the folder cannot be listed.
std::optional<QList<DirectoryEntry>> listDirectory(const QString &path);

} // namespace kest
