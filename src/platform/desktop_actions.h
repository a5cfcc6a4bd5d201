#pragma once

namespace kest {

// One-shot desktop actions started for the tablet. Each returns at once; what it starts
// is not waited for and a failure is ignored. Where the desktop has no such thing, the
// action does nothing.
class DesktopActions {
public:
    virtual ~DesktopActions() = default;

    virtual void sleepDisplay() = 0;
    virtual void showMissionControl() = 0;
    virtual void openScreenshotTool() = 0;
};

} // namespace kest
