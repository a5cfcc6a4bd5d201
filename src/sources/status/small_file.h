#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kest {

// Reads a small kernel or configuration file whole with plain system calls (procfs and
// sysfs files report no size, and this runs every 2 s on the main thread). Gives nothing
// when the file cannot be opened or read, or grows beyond maxBytes.
std::optional<QByteArray> readSmallFile(const QString &path, qsizetype maxBytes = 1 << 20);

// The file's text without surrounding whitespace; nothing when unreadable or empty.
std::optional<QString> readTrimmedText(const QString &path);

// The file's text as a whole decimal number (surrounding whitespace allowed).
std::optional<qint64> readInteger(const QString &path);

} // namespace kest
