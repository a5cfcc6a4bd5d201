#pragma once

#include "protocol/model/file_records.h"
#include "server/files/file_services.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace kest {

// One range read never returns more than this.
constexpr qint64 maxRangeLength = 1'048'576;

// Up to `length` bytes (at most 1,048,576) of an audio or video file from `offset` (from the
// start when below 1); fewer near the end, empty past it. None for a refused path, a file
// that is not audio or video by its extension, one that cannot be opened, and a failed
// read. Blocking; any thread.
std::optional<QByteArray> readFileRange(const QString &path, qint64 offset, qint64 length,
                                        const QList<DesktopItem> &roots, const FileServices &services);

} // namespace kest
