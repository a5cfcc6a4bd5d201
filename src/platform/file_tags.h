#pragma once

#include <QStringList>

#include <optional>

namespace kest {

// The user's tags of a file or folder, in their stored order. Callable from any thread.
class FileTags {
public:
    virtual ~FileTags() = default;

    // The tag names (empty when the entry has none); none when they cannot be read.
    virtual std::optional<QStringList> tagNames(const QString &path) = 0;
};

} // namespace kest
