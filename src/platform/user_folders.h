#pragma once

#include <QString>

#include <optional>

namespace kest {

// The user's own folders. Callable from any thread.
class UserFolders {
public:
    enum class Standard { Documents, Pictures, Movies, Music, Downloads };

    virtual ~UserFolders() = default;

    // The folder whose entries lie on the desktop; none when the user has none.
    virtual std::optional<QString> desktop() = 0;
    // The user's folder of that kind; none when the user has none.
    virtual std::optional<QString> standard(Standard which) = 0;
};

} // namespace kest
