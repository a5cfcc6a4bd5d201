// The control snapshot runs on the main thread every 2 s while a tablet is connected.
// These measure it where no sound server or system bus answers (the fields must drop out
// at once) and the Wi-Fi list logic over a busy scan.
#include "platform/linux/absent_airdrop.h"
#include "platform/linux/absent_shortcuts_tool.h"
#include "platform/linux/bluez_bluetooth.h"
#include "platform/linux/gsettings_appearance.h"
#include "platform/linux/network_manager_wifi.h"
#include "platform/linux/pulse_audio_system.h"
#include "platform/linux/x11_desktop_actions.h"
#include "sources/controls/controls.h"
#include "sources/controls/wifi_networks.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kest;

void BM_SnapshotWithNothingReachable(benchmark::State &state)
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
    focus.databaseDir = empty.filePath(QStringLiteral("DB"));
    focus.tool = std::make_shared<AbsentShortcutsTool>();
    backends.focus = FocusSwitch::create(std::move(focus));
    for (auto _ : state)
        benchmark::DoNotOptimize(readControlState(backends));
}
BENCHMARK(BM_SnapshotWithNothingReachable)->Unit(benchmark::kMicrosecond);

void BM_WifiNetworkList(benchmark::State &state)
{
    WifiInterfaceState wifi{true, QStringLiteral("Net7"), {QStringLiteral("Net3"), QStringLiteral("Net9")}, {}};
    for (int i = 0; i < state.range(0); ++i)
        wifi.scanResults.append({QStringLiteral("Net%1").arg(i % (state.range(0) / 2 + 1)), -40 - i % 50, true, {}});
    for (auto _ : state)
        benchmark::DoNotOptimize(wifiNetworkList(wifi));
}
BENCHMARK(BM_WifiNetworkList)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
