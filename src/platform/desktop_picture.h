#pragma once

#include <QUrl>

#include <optional>

namespace kest {

// The picture the desktop shows on its first screen.
class DesktopPicture {
public:
    virtual ~DesktopPicture() = default;

    // The address of the picture file; none when there is no screen, no picture, or the
    // picture is not a local file. Main thread; cheap.
    virtual std::optional<QUrl> pictureURL() const = 0;
};

} // namespace kest
