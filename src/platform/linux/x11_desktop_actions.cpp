/*
 * Turns the display off by launching the xset tool as a detached process, whose outcome is neither
 * awaited nor checked.
 */
#include "platform/linux/x11_desktop_actions.h"

#include <QProcess>

namespace kest {

X11DesktopActions::X11DesktopActions(bool x11Session, QString xset) : m_x11(x11Session), m_xset(std::move(xset)) {}

void X11DesktopActions::sleepDisplay()
{
    if (!m_x11 || m_xset.isEmpty())
        return;
    QProcess::startDetached(m_xset, {QStringLiteral("dpms"), QStringLiteral("force"), QStringLiteral("off")});
}

} // namespace kest
