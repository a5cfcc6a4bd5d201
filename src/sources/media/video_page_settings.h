#pragma once

#include <QString>

namespace kest {

// Where the video site lives: the text that marks a watch page in a tab's address, and the
// HTTPS host (with an optional port) that serves its thumbnails. Empty values switch the
// video page off, or its thumbnails.
struct VideoPageSettings {
    QString watchFragment;
    QString thumbnailHost;

    // The values compiled into the helper.
    static VideoPageSettings fromBuild();
};

} // namespace kest
