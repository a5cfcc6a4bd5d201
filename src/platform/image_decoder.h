#pragma once

#include <QImage>
#include <QString>

namespace kest {

// Decodes a picture file of any supported format, turned upright by its orientation.
// Callable from any thread.
class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;

    // The decoded image with its longer side at most `maxPixelSize` (never enlarged); a null
    // image when the file is not a picture that can be decoded.
    virtual QImage decode(const QString &path, int maxPixelSize) = 0;
};

} // namespace kest
