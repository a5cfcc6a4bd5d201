#pragma once

#include "platform/idle_clock.h"

#include <QString>

struct _XDisplay;

namespace kest {

// Idle time from the X server's screen-saver extension, on a display connection of its own
// opened at the first question. Without a display, and on one without the extension, it
// cannot tell: XWayland has none, and would see only the input of X11 programs anyway.
class X11IdleClock final : public IdleClock {
public:
    // display: the X display name; empty means $DISPLAY.
    explicit X11IdleClock(QString display = {});
    ~X11IdleClock() override;
    X11IdleClock(const X11IdleClock &) = delete;
    X11IdleClock &operator=(const X11IdleClock &) = delete;

    std::optional<double> secondsSinceLastInput() override;

private:
    QString displayName_;
    bool tried_ = false;
    bool extension_ = false;
    _XDisplay *display_ = nullptr;
};

} // namespace kest
