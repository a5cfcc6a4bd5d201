#pragma once

#include <QByteArray>
#include <QSize>
#include <QUrl>

#include <optional>

namespace kest {

// The tablet's screen, which the desktop picture is rendered to fill.
inline constexpr QSize wallpaperSize{2732, 2048};

// The picture at the file address, scaled to cover the whole tablet screen, centred, the
// overflow on the longer axis cut off equally on both sides, as JPEG (quality 80). None
// when the picture cannot be read or encoded. Blocking; any thread.
std::optional<QByteArray> renderWallpaperJPEG(const QUrl &url);

} // namespace kest
