/*
 * Holds the dark mode flag in memory and counts every set, even one that changes nothing.
 */
#pragma once

#include "platform/appearance_settings.h"

namespace kest {

class FakeAppearanceSettings final : public AppearanceSettings {
public:
    bool darkMode() override { return dark; }
    void setDarkMode(bool value) override
    {
        dark = value;
        ++writes;
    }

    bool dark = false;
    int writes = 0;
};

} // namespace kest
