#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace kest {

// Re-encodes a picture as JPEG (quality 80) on opaque white, its longer edge at most
// maxEdge pixels; pictures are only ever made smaller. Nothing when the picture is null,
// a side would shrink to 0 pixels or the encoding fails. Safe on any thread.
std::optional<QByteArray> jpegThumbnail(const QImage &image, double maxEdge);

} // namespace kest
