/*
 * Answers with the URL a test sets, none by default, and counts every lookup made.
 */
#pragma once

#include "platform/desktop_picture.h"

namespace kest {

class FakeDesktopPicture final : public DesktopPicture {
public:
    std::optional<QUrl> url;
    mutable int lookups = 0;

    std::optional<QUrl> pictureURL() const override
    {
        ++lookups;
        return url;
    }
};

} // namespace kest
