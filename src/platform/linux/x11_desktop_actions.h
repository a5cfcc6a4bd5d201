#pragma once

#include "platform/desktop_actions.h"

#include <QString>

namespace kest {

// Desktop actions on a Linux desktop. The display is put to sleep with the X server's
// power-saving command (`xset dpms force off`) when the session runs on X11 and the tool
// exists; Wayland compositors have no common command for it. There is no counterpart of
// Mission Control or of a screenshot application to open, so those do nothing.
class X11DesktopActions final : public DesktopActions {
public:
    // `xset`: the tool's path, empty when it is not installed.
    X11DesktopActions(bool x11Session, QString xset);

    void sleepDisplay() override;
    void showMissionControl() override {}
    void openScreenshotTool() override {}

private:
    bool m_x11;
    QString m_xset;
};

} // namespace kest
