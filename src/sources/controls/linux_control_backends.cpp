#include "sources/controls/linux_control_backends.h"

#include "platform/linux/absent_airdrop.h"
#include "platform/linux/absent_shortcuts_tool.h"
#include "platform/linux/bluez_bluetooth.h"
#include "platform/linux/display_session.h"
#include "platform/linux/gsettings_appearance.h"
#include "platform/linux/network_manager_wifi.h"
#include "platform/linux/pulse_audio_system.h"
#include "platform/linux/x11_desktop_actions.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QStandardPaths>

namespace kest {

ControlBackends makeLinuxControlBackends()
{
    ControlBackends backends;
    backends.audio = std::make_shared<PulseAudioSystem>();
    backends.wifi = std::make_shared<NetworkManagerWifi>(QDBusConnection::systemBus());
    backends.bluetooth = std::make_shared<BluezBluetooth>(QDBusConnection::systemBus());
    backends.appearance = std::make_shared<GSettingsAppearance>(QDBusConnection::sessionBus());
    backends.airDrop = std::make_shared<AbsentAirDrop>();
    // XWayland's X server has no power saving to command: only a real X11 session does.
    const bool x11Session =
        QGuiApplication::platformName() == QLatin1String("xcb") && !DisplaySession::current().wayland;
    backends.desktop =
        std::make_shared<X11DesktopActions>(x11Session, QStandardPaths::findExecutable(QStringLiteral("xset")));
    // Linux keeps no focus database, so the modes stay absent without a look at the disk
    // (the status tick asks every 2 s).
    FocusSwitch::Environment focus;
    focus.tool = std::make_shared<AbsentShortcutsTool>();
    backends.focus = FocusSwitch::create(std::move(focus));
    return backends;
}

} // namespace kest
