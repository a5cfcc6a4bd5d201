#pragma once

#include <QByteArray>
#include <QString>

namespace kest {

constexpr int appIconPixels = 224;

// The icon image in iconFile drawn over a whole transparent square of side pixels (RGBA,
// 8 bits per sample) and encoded as PNG. Empty bytes when there is no file, it cannot be
// read, or the bitmap cannot be made or encoded. Uses QImage only: safe off the main thread.
QByteArray appIconPNG(const QString &iconFile, int side = appIconPixels);

} // namespace kest
