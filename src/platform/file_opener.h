#pragma once

#include <QUrl>

namespace kest {

// Hands a file or folder to the desktop: opened with its default application, or shown
// selected in the file manager. Each takes the `file:` address of an absolute local path
// (QUrl::fromLocalFile), so the name is never read as an address. Main thread; both return
// at once and report nothing.
class FileOpener {
public:
    virtual ~FileOpener() = default;

    // Opens the file or folder at `file` with its default application.
    virtual void open(const QUrl &file) = 0;

    // Shows the file manager with `file` selected; where no file manager offers that, the
    // folder that holds it is opened instead.
    virtual void reveal(const QUrl &file) = 0;
};

} // namespace kest
