#include "platform/linux/absent_airdrop.h"
#include "platform/linux/absent_shortcuts_tool.h"
#include "platform/linux/bluez_bluetooth.h"
#include "platform/linux/gsettings_appearance.h"
#include "platform/linux/network_manager_wifi.h"
#include "platform/linux/pulse_audio_system.h"
#include "platform/linux/x11_desktop_actions.h"
#include "sources/controls/controls.h"
#include "sources/controls/linux_control_backends.h"

#include "support/test_daemons.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kest {
namespace {

// The Linux backends on a machine where no sound server, system bus, portal or schema is
// reachable: the snapshot is still made, with those fields absent, and commands do nothing.
TEST(UnreachableServices, SnapshotLeavesTheirFieldsOut)
{
    QTemporaryDir empty;
    const QDBusConnection dead =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kest-bus"), QStringLiteral("dead"));
    ControlBackends backends;
    backends.audio = std::make_shared<PulseAudioSystem>(QStringLiteral("unix:/nonexistent/kest/native"));
    backends.wifi = std::make_shared<NetworkManagerWifi>(dead);
    backends.bluetooth = std::make_shared<BluezBluetooth>(dead);
    backends.appearance = std::make_shared<GSettingsAppearance>(dead, empty.path());
    backends.airDrop = std::make_shared<AbsentAirDrop>();
    backends.desktop = std::make_shared<X11DesktopActions>(false, QString());
    FocusSwitch::Environment focus;
    focus.databaseDir = empty.filePath(QStringLiteral("Library/DoNotDisturb/DB"));
    focus.tool = std::make_shared<AbsentShortcutsTool>();
    backends.focus = FocusSwitch::create(std::move(focus));

    const ControlState s = readControlState(backends);
    EXPECT_FALSE(s.volume || s.muted || s.wifi || s.wifiNetworks || s.btDevices || s.airDropMode || s.focusModes
                 || s.focusActive);
    EXPECT_EQ(s.darkMode, false);
    EXPECT_TRUE(s.outputs && s.outputs->isEmpty());
    EXPECT_TRUE(s.canSleepDisplay && s.canFocus && s.canOpenApps && !s.canLock);

    const ControlCommand commands[] = {control::Volume{0.5}, control::Output{0}, control::Wifi{true},
                                       control::JoinWifi{QStringLiteral("Home")},
                                       control::BluetoothDevice{QStringLiteral("AA:BB:CC:DD:EE:FF"), true},
                                       control::DarkMode{true}, control::AirDropMode{QStringLiteral("Everyone")},
                                       control::Focus{QStringLiteral("x")}, control::SleepDisplay{}};
    for (const ControlCommand &command : commands)
        performControl(backends, command);
    rescanWifiInBackground(backends);
    EXPECT_TRUE(readControlState(backends) == s);
    QDBusConnection::disconnectFromBus(QStringLiteral("dead"));
}

// The set the helper really uses builds and reads without any of those services here. Linux
// has no focus database: the modes stay absent, even with the files a Mac would keep put where
// it keeps them (they are never looked for).
TEST(UnreachableServices, TheLinuxSetBuildsAndReads)
{
    QTemporaryDir home;
    const QString database = home.filePath(QStringLiteral("Library/DoNotDisturb/DB"));
    ASSERT_TRUE(QDir().mkpath(database));
    for (const char *name : {"ModeConfigurations.json", "Assertions.json"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KEST_TEST_DATA "/dnd1/") + QLatin1String(name),
                                database + u'/' + QLatin1String(name)));
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", realHome); });
    const ControlBackends backends = makeLinuxControlBackends();
    ASSERT_TRUE(backends.audio && backends.wifi && backends.bluetooth && backends.appearance && backends.airDrop
                && backends.desktop && backends.focus);
    const ControlState s = readControlState(backends);
    EXPECT_TRUE(s.darkMode);
    EXPECT_TRUE(s.outputs);
    EXPECT_FALSE(s.airDropMode);
    EXPECT_FALSE(s.focusModes);
}

} // namespace
} // namespace kest
