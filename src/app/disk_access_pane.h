#pragma once

namespace kest {

// The system settings pane where the user lets a program read every file; opened through
// the server's settings-pane service (nothing on Linux).
inline constexpr char diskAccessPane[] = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

} // namespace kest
