#pragma once

#include "platform/image_decoder.h"
#include "platform/linux/desktop_thumbnailers.h"
#include "platform/thumbnail_generator.h"

#include <memory>

namespace kest {

// Covers of audio files from their tags, pictures decoded in-process, everything else from
// the freedesktop thumbnailers (PDFs through poppler's pdftoppm when no thumbnailer takes
// them). The file's type comes from its name.
class LinuxThumbnailGenerator final : public ThumbnailGenerator {
public:
    LinuxThumbnailGenerator(std::shared_ptr<ImageDecoder> decoder, DesktopThumbnailers thumbnailers);

    QImage thumbnail(const QString &path, const QSize &maxPixels) override;

    // How long one thumbnailer may run.
    static constexpr int timeoutMs = 15000;

private:
    std::shared_ptr<ImageDecoder> m_decoder;
    DesktopThumbnailers m_thumbnailers;
};

} // namespace kest
