#pragma once

#include "app/guide/bookmark_access.h"

#include <functional>

namespace kest {

// The guide's view of the server: readability and browser set by the test, forced reads
// counted.
class FakeBookmarkAccess final : public BookmarkAccess {
public:
    bool isReadable = false;
    std::optional<Browser> chosen;
    int reads = 0;
    // Runs at every forced read (a test stamps it with its clock).
    std::function<void()> onRead;

    void setReadable(bool readable)
    {
        isReadable = readable;
        emit readableChanged();
    }

    bool readable() const override { return isReadable; }
    std::optional<Browser> browser() const override { return chosen; }
    void readAgain() override
    {
        ++reads;
        if (onRead)
            onRead();
    }
};

} // namespace kest
