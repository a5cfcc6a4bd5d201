#pragma once

#include "platform/file_icons.h"
#include "platform/file_tags.h"
#include "platform/file_types.h"
#include "platform/image_decoder.h"
#include "platform/mounted_volumes.h"
#include "platform/thumbnail_generator.h"
#include "platform/user_folders.h"

#include <QLocale>

#include <memory>

namespace kest {

// The platform services that file serving uses. Every member is thread-safe, so a copy of
// this record can travel with a background job.
struct FileServices {
    std::shared_ptr<MountedVolumes> volumes;
    std::shared_ptr<UserFolders> folders;
    std::shared_ptr<FileTags> tags;
    std::shared_ptr<FileIcons> icons;
    std::shared_ptr<FileTypes> types;
    std::shared_ptr<ImageDecoder> images;
    std::shared_ptr<ThumbnailGenerator> thumbnails;
    // The collation of the Desktop folder order.
    QLocale locale;
};

} // namespace kest
