#pragma once

#include "protocol/model/file_records.h"
#include "server/files/file_services.h"

#include <QColor>
#include <QImage>

#include <optional>

namespace kest {

// The colour a tag name stands for (lower-cased, whole text, Korean or English), or none.
std::optional<QColor> tagColor(const QString &tagName);

// The icon drawn at 256 x 256 and turned into shades of `color` by brightness,
// transparency unchanged; a null image when it cannot be made.
QImage tintedIcon(const QImage &icon, const QColor &color);

// PNG of the image drawn at 128 x 128 pixels; none when there is nothing to draw or the
// encoding fails.
std::optional<QByteArray> iconPNG(const QImage &image);

// The icon data of an entry: the desktop's icon for the path, tinted by the first colour tag
// when `kind` is "folder".
std::optional<QByteArray> itemIconData(const QString &path, const QString &kind, const FileServices &services);

// A sidebar or list entry for a path with its icon; no size, no date. Never fails.
DesktopItem makeDesktopItem(const QString &path, const QString &name, const QString &kind,
                            const FileServices &services);

} // namespace kest
