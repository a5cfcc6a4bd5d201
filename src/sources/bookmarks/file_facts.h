#pragma once

#include "protocol/json/date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <compare>
#include <optional>

// The few file-system facts the bookmark readers need, at the precision the system keeps.

namespace kest::files {

// A modification time to the nanosecond, so that two readings of an untouched file compare equal.
struct FileTime {
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    auto operator<=>(const FileTime &) const = default;
    Date toDate() const { return Date::fromUnix(double(seconds) + double(nanoseconds) / 1e9); }
};

std::optional<FileTime> modificationTime(const QString &path);

// Every entry of a folder but "." and "..", hidden ones included, in the order the system
// lists them; none when the folder cannot be listed.
std::optional<QStringList> listFolder(const QString &path);

bool isReadableFile(const QString &path);

std::optional<QByteArray> readFile(const QString &path);

} // namespace kest::files
