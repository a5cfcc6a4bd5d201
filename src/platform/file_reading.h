#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kest {

// The size of the file at `path` (links followed); none when it cannot be read.
std::optional<qint64> fileSize(const QString &path);

// Whether `path` is a regular file (links followed).
bool isRegularFile(const QString &path);

// The whole content of a regular file of at most `maxBytes`; none for anything else (a pipe
// or device would block or never end) and on any failure.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes);

} // namespace kest
