#pragma once

namespace kest {

// The desktop's light or dark appearance. Synchronous, main thread.
class AppearanceSettings {
public:
    virtual ~AppearanceSettings() = default;

    // False also when the desktop states no preference or cannot be asked.
    virtual bool darkMode() = 0;
    // A failure is ignored.
    virtual void setDarkMode(bool dark) = 0;
};

} // namespace kest
