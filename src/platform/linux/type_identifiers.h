#pragma once

#include <QString>

namespace kest {

// The uniform type identifier the tablet knows for a file extension (case-insensitive);
// "public.audio", "public.movie", "public.image" or "public.data" for an extension of that
// class without an entry of its own.
QString typeIdentifierForExtension(const QString &extension, bool isAudio, bool isVideo, bool isImage);

} // namespace kest
