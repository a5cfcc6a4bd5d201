#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace kest {

// Renders the best picture of a file: an audio file's cover, a picture itself, a document's
// first page. Blocking and bounded in time; callable from any thread.
class ThumbnailGenerator {
public:
    virtual ~ThumbnailGenerator() = default;

    // A picture that fits in `maxPixels` (never enlarged), upright; a null image when the
    // file has none.
    virtual QImage thumbnail(const QString &path, const QSize &maxPixels) = 0;
};

} // namespace kest
