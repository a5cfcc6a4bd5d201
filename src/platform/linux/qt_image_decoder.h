#pragma once

#include "platform/image_decoder.h"

#include <QImageReader>

namespace kest {

// Pictures through Qt's image plugins (JPEG, PNG, GIF, WebP, TIFF, BMP, SVG ...), with EXIF
// orientation applied, and HEIC/HEIF through libheif, which Qt cannot read (loaded at the
// first such file).
class QtImageDecoder final : public ImageDecoder {
public:
    QImage decode(const QString &path, int maxPixelSize) override;

    // Above this many bytes of decoded pixels a picture is refused, as Qt's readers do.
    static constexpr qint64 allocationLimit = 256LL * 1024 * 1024;

private:
    static QImage decodeWithQt(const QString &path, int maxPixelSize);
    static QImage decodeHeif(const QString &path, int maxPixelSize);
};

// The image scaled down so that it fits in `box` (aspect kept, never enlarged).
QImage fittedInto(const QImage &image, const QSize &box);

// Reads the reader's image upright with its longer side at most `maxPixelSize`, scaling
// while decoding where the format can. A quarter turn swaps the sides but keeps the longer
// one, so a bound on the stored size bounds the upright result the same way.
QImage readBounded(QImageReader &reader, int maxPixelSize);

} // namespace kest
