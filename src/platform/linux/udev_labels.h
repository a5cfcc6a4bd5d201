#pragma once

#include <QString>

#include <optional>

namespace kest {

// Undoes udev's \xNN escapes in encoded labels and link names.
QString decodeUdevText(const QString &text);

// The file-system label of a block device node, from udev's by-label links in `devFolder`
// (normally "/dev"): the first link, by name, that resolves to the same device.
std::optional<QString> labelFromByLabelLinks(const QString &devFolder, const QString &node);

} // namespace kest
