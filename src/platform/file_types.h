#pragma once

#include <QString>

namespace kest {

// What a file is, judged by its name's extension alone (contents are never read).
struct FileType {
    QString identifier;         // uniform type identifier, e.g. "public.mp3"
    bool isAudio = false;
    bool isAudiovisual = false; // audio and video alike
    bool isPlayableMovie = false; // MPEG-4 or QuickTime movie
    bool isImage = false;
    bool isRawImage = false;    // JPEG, HEIC, HEIF, PNG, GIF, WebP or TIFF
};

// Callable from any thread.
class FileTypes {
public:
    virtual ~FileTypes() = default;

    virtual FileType typeOf(const QString &path) = 0;
};

} // namespace kest
