/*
 * Checks how scan results become the network list, which cached result a join takes and when a
 * rescan is asked for. The list cases build a WifiInterfaceState by hand and pass it to
 * wifiNetworkList(), so they need no backend. The join and rescan cases go through fakes that
 * start without an interface, and then look at what the fake recorded.
 */
#include "fakes/fake_control_backends.h"
#include "sources/controls/wifi_networks.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

// The handle tells apart results that share a name and a signal, so a case can see which of them
// was picked.
WifiScanResult scan(const char *ssid, int rssi, const char *handle = "")
{
    return {QString::fromUtf8(ssid), rssi, true, QString::fromUtf8(handle)};
}

QStringList names(const QList<WifiNetwork> &networks)
{
    QStringList out;
    for (const WifiNetwork &n : networks)
        out.append(n.ssid);
    return out;
}

TEST(WifiNetworks, AbsentWithoutInterfaceOrPowerEmptyWithoutResults)
{
    EXPECT_FALSE(wifiNetworkList(std::nullopt));
    // With the power off the answer is absent, not empty, even though a scan result is still
    // cached.
    EXPECT_FALSE(wifiNetworkList(WifiInterfaceState{false, {}, {}, {scan("Home", -50)}}));
    const auto empty = wifiNetworkList(WifiInterfaceState{true, {}, {}, {}});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(WifiNetworks, StrongestPerNameFirstOfEqualsStaysAndNamelessAreLeftOut)
{
    WifiInterfaceState state{true, {}, {}, {}};
    state.scanResults = {scan("Home", -70, "a"), scan("", -20, "x"), scan("Home", -55, "b"), scan("Home", -55, "c")};
    const auto list = wifiNetworkList(state);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1);
    EXPECT_EQ(list->first().ssid, QStringLiteral("Home"));
    EXPECT_EQ(list->first().rssi, -55);
    // "b" and "c" tie at -55 and the earlier one stays. The list shows name and signal only here,
    // so the handle is read through strongestNetwork().
    EXPECT_EQ(strongestNetwork(state.scanResults, QStringLiteral("Home"))->handle, QStringLiteral("b"));
    EXPECT_FALSE(strongestNetwork(state.scanResults, QString()));
    // Names are compared with their case: "home" does not find "Home".
    EXPECT_FALSE(strongestNetwork(state.scanResults, QStringLiteral("home")));
}

TEST(WifiNetworks, CurrentThenKnownThenSignalBeforeTheCut)
{
    WifiInterfaceState state{true, QStringLiteral("Weak"), {QStringLiteral("Known")}, {}};
    // Net0 to Net19 run from -30 down to -49. By signal alone "Weak" at -85 would come last of the
    // 22 names and fall to the cut, so finding it first proves that the order is made before
    // cutting.
    for (int i = 0; i < 20; ++i)
        state.scanResults.append({QStringLiteral("Net%1").arg(i), -30 - i, false, {}});
    state.scanResults.append(scan("Known", -40));
    state.scanResults.append(scan("Weak", -85));
    const auto list = wifiNetworkList(state);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), kMaxWifiNetworks);
    EXPECT_EQ(list->at(0).ssid, QStringLiteral("Weak"));
    EXPECT_TRUE(list->at(0).current);
    EXPECT_FALSE(list->at(0).known);
    EXPECT_EQ(list->at(1).ssid, QStringLiteral("Known"));
    EXPECT_TRUE(list->at(1).known);
    EXPECT_EQ(list->at(2).ssid, QStringLiteral("Net0"));
    // Two places go to the current and the known network, so index 14 holds Net12.
    EXPECT_EQ(list->at(14).ssid, QStringLiteral("Net12"));
}

TEST(WifiNetworks, EqualKeysKeepScanOrderAndAReorderIsAChange)
{
    // "B" is scanned before "A", so a tie broken by name would fail here.
    WifiInterfaceState state{true, {}, {}, {scan("B", -60), scan("A", -60)}};
    EXPECT_EQ(names(*wifiNetworkList(state)), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    WifiInterfaceState swapped{true, {}, {}, {scan("A", -60), scan("B", -60)}};
    EXPECT_FALSE(*wifiNetworkList(state) == *wifiNetworkList(swapped));
}

TEST(WifiNetworks, JoinPicksTheStrongestCachedResultOnly)
{
    FakeWifiSystem wifi;
    joinWifi(wifi, QStringLiteral("Home"));
    EXPECT_TRUE(wifi.joined.isEmpty()) << "no interface";
    wifi.state = WifiInterfaceState{true, {}, {}, {scan("Home", -70, "a"), scan("Home", -50, "b"), scan("Home", -50, "c")}};
    joinWifi(wifi, QStringLiteral("Nowhere"));
    EXPECT_TRUE(wifi.joined.isEmpty());
    joinWifi(wifi, QStringLiteral("Home"));
    ASSERT_EQ(wifi.joined.size(), 1);
    EXPECT_EQ(wifi.joined.first().handle, QStringLiteral("b"));
}

TEST(WifiNetworks, RescanAsksOnlyAnExistingInterface)
{
    FakeControlBackends f;
    rescanWifiInBackground(f.backends);
    EXPECT_EQ(f.wifi->scans, 0);
    // A default-made state is enough to count as an interface; what stopped the first request was
    // the empty optional.
    f.wifi->state = WifiInterfaceState{};
    rescanWifiInBackground(f.backends);
    EXPECT_EQ(f.wifi->scans, 1);
}

} // namespace
} // namespace kest
