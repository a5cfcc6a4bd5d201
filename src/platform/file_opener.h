#pragma once

#include <QString>

namespace kest {

// Hands a file or folder to the desktop: opened with its default application, or shown
// selected in the file manager. Main thread; both return at once and report nothing.
class FileOpener {
public:
    virtual ~FileOpener() = default;

    // Opens the file or folder at `path` (a relative path counts from the working folder).
    virtual void open(const QString &path) = 0;

    // Shows the file manager with `path` selected; where no file manager offers that, the
    // folder that holds it is opened instead.
    virtual void reveal(const QString &path) = 0;
};

} // namespace kest
