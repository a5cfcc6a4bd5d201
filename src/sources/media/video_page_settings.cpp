/*
 * Fills the page settings from the build's constants, read as UTF-8.
 */
#include "sources/media/video_page_settings.h"

#include "build_settings.h"

namespace kest {

VideoPageSettings VideoPageSettings::fromBuild()
{
    return {QString::fromUtf8(build::videoWatchFragment), QString::fromUtf8(build::videoThumbnailHost)};
}

} // namespace kest
