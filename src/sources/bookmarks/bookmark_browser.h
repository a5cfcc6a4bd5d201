#pragma once

#include "sources/bookmarks/browser.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace kest {

class Preferences;

// The one chosen bookmark browser of the process. It is loaded from the preference
// "bookmarkBrowser" at its first use and afterwards changed only by the server's browser
// setter on the main thread, while background bookmark reads take it from any thread:
// one atomic value, read and written whole.
class BookmarkBrowser {
public:
    // `preferences` must outlive this object; it is read once, at the first use.
    explicit BookmarkBrowser(const Preferences &preferences);

    std::optional<Browser> get() const;
    // Loads the stored choice first when that has not happened yet, then overwrites it.
    // The preference itself is written by the caller.
    void set(std::optional<Browser> browser);

    // The browser a preference text names: "safari" or "chrome"; anything else names none.
    static std::optional<Browser> fromPreference(const std::optional<QString> &text);

private:
    void loadOnce() const;

    const Preferences &preferences_;
    mutable std::once_flag loaded_;
    mutable std::atomic<int> value_{none};

    static constexpr int none = -1;
};

} // namespace kest
