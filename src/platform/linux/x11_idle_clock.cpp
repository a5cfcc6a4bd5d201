/*
 * Answers each question with a fresh query to the X server, over a connection that the first
 * question opens and the destructor closes. The outcome of that first attempt is kept, so a failed
 * one is not repeated.
 */
#include "platform/linux/x11_idle_clock.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace kest {

X11IdleClock::X11IdleClock(QString display) : displayName_(std::move(display)) {}

X11IdleClock::~X11IdleClock()
{
    if (display_)
        XCloseDisplay(display_);
}

std::optional<double> X11IdleClock::secondsSinceLastInput()
{
    if (!tried_) {
        tried_ = true;
        if (!displayName_.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY")) {
            // Kept in a variable because XOpenDisplay gets a pointer into these bytes.
            const QByteArray name = displayName_.toLocal8Bit();
            display_ = XOpenDisplay(displayName_.isEmpty() ? nullptr : name.constData());
        }
        int eventBase = 0;
        int errorBase = 0;
        extension_ = display_ && XScreenSaverQueryExtension(display_, &eventBase, &errorBase);
    }
    if (!extension_)
        return std::nullopt;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<double> seconds;
    if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

} // namespace kest
