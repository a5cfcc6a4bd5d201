#pragma once

#include <QString>

namespace kest {

// The system settings pane where the user lets the helper read the browsers' files.
inline QString fullDiskAccessPane()
{
    return QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
}

} // namespace kest
