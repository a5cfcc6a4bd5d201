/*
 * Runs NetworkManagerWifi against a mocked NetworkManager on a private bus. The fixture builds a
 * fixed scene of access points and one saved network; the tests then read the interface or the
 * finished network list, or send a command and wait for it to show up in the mock. Reading,
 * listing and joining are checked together, since wifiNetworks and joinWifi work on what the
 * interface reports. The last tests need no daemon: they cover an unreachable bus and the
 * conversions of signal strength and network names.
 */
#include "platform/linux/network_manager_wifi.h"
#include "sources/controls/wifi_networks.h"

#include "support/test_daemons.h"
#include "support/wait.h"

#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace kest {
namespace {

const QString kManager = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kMockIface = QStringLiteral("org.freedesktop.DBus.Mock");
// Serves both as the name the mock takes on the bus and as the interface that holds the manager's
// properties.
const QString kNmIface = QStringLiteral("org.freedesktop.NetworkManager");

// NetworkManager's dbusmock template with one Wi-Fi device and these access points: 20
// plain networks, a saved network "Known", the joined network "Weak" (5 %) and "Home" three
// times (30, 45, 45 %).
class NetworkManagerTest : public testing::Test {
protected:
    // The order matters: access points and the saved connection refer to the device path, and the
    // joined access point refers to the path stored in weak. The client comes last, so its first
    // reading finds the finished scene.
    void SetUp() override
    {
        if (!bus.start())
            GTEST_SKIP() << "no dbus-daemon here";
        mock = std::make_unique<test::DbusMock>(
            bus, kNmIface, QStringList{QStringLiteral("--system"), QStringLiteral("-t"), QStringLiteral("networkmanager")});
        if (!mock->start())
            GTEST_SKIP() << "python3-dbusmock cannot run here";
        device = mockCall(QStringLiteral("AddWiFiDevice"), {QStringLiteral("wifi0"), QStringLiteral("wlan0"), 100u});
        ASSERT_FALSE(device.isEmpty());
        // Gives Net00 at 60 % up to Net19 at 79 %, all stronger than Home, Known and Weak. On
        // signal alone, those three would fall behind all twenty.
        for (int i = 0; i < 20; ++i)
            addAp(QStringLiteral("net%1").arg(i), QStringLiteral("Net%1").arg(i, 2, 10, QLatin1Char('0')), 60 + i);
        addAp(QStringLiteral("known"), QStringLiteral("Known"), 20);
        weak = addAp(QStringLiteral("weak"), QStringLiteral("Weak"), 5);
        addAp(QStringLiteral("home1"), QStringLiteral("Home"), 30);
        // Equal in strength to home3 but added before it. The tests expect this one to be chosen,
        // so the order of these two lines matters.
        home2 = addAp(QStringLiteral("home2"), QStringLiteral("Home"), 45);
        addAp(QStringLiteral("home3"), QStringLiteral("Home"), 45);
        known = mockCall(QStringLiteral("AddWiFiConnection"),
                         {device, QStringLiteral("knownconn"), QStringLiteral("Known"), QStringLiteral("wpa-psk")});
        ASSERT_FALSE(known.isEmpty());
        // The template leaves the joined access point out; add it.
        const QDBusMessage added = mock->call(
            device, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperty"),
            {QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless"), QStringLiteral("ActiveAccessPoint"),
             QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(weak))))});
        ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
        wifi = std::make_unique<NetworkManagerWifi>(bus.connect(QStringLiteral("helper")));
    }

    // Returns the first value of the reply as text, which is an object path for the calls that add
    // something. A failed call is recorded but does not stop the test, and the result is then
    // empty; SetUp therefore checks the paths of the device and the saved connection itself.
    QString mockCall(const QString &method, const QVariantList &arguments)
    {
        const QDBusMessage reply = mock->call(kManager, kMockIface, method, arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString() << ": "
                                                            << reply.errorMessage().toStdString();
        return reply.arguments().value(0).toString();
    }
    QString addAp(const QString &name, const QString &ssid, uint strength)
    {
        // Static, so the count runs on across the fixture's tests and no address is used twice in
        // a run. Each SetUp adds 25 access points; the first gets 01 and the 25th gets 19, in hex.
        static int n = 0;
        const QString bssid = QStringLiteral("02:00:00:00:00:%1").arg(++n, 2, 16, QLatin1Char('0'));
        // mode 2 (infrastructure), 2412 MHz, 54 Mb/s, security 0x100 (WPA-PSK)
        return mockCall(QStringLiteral("AddAccessPoint"),
                        {device, name, ssid, bssid, 2u, 2412u, 54000u, QVariant::fromValue(uchar(strength)), 0x100u});
    }
    // There are two ways to join, one for saved and one for new networks. Adding them up shows
    // that a request used one of them and not both.
    int joins()
    {
        return mock->callCount(kManager, QStringLiteral("ActivateConnection"))
            + mock->callCount(kManager, QStringLiteral("AddAndActivateConnection"));
    }

    // The bus is declared first so that it is destroyed last, after the client and the mock that
    // use it.
    test::PrivateBus bus;
    std::unique_ptr<test::DbusMock> mock;
    std::unique_ptr<NetworkManagerWifi> wifi;
    QString device, weak, home2, known;
};

// The 25 access points carry 23 names, of which 15 are listed. Weak leads because it is joined and
// Known follows because it is saved, whatever their signal; the other 13 places go to the
// strongest of the rest.
TEST_F(NetworkManagerTest, ListKeepsTheJoinedNetworkThroughTheCut)
{
    const auto networks = wifiNetworks(*wifi);
    ASSERT_TRUE(networks);
    // A fatal check, because the indexed reads below need the entries to exist.
    ASSERT_EQ(networks->size(), 15);
    EXPECT_TRUE(networks->at(0) == (WifiNetwork{QStringLiteral("Weak"), -98, true, false, true}));
    EXPECT_TRUE(networks->at(1) == (WifiNetwork{QStringLiteral("Known"), -90, true, true, false}));
    // 78 % and 79 % both give −61 dBm: the tie keeps the scan order.
    EXPECT_EQ(networks->at(2).ssid, QStringLiteral("Net18"));
    EXPECT_EQ(networks->at(3).ssid, QStringLiteral("Net19"));
    int homes = 0;
    for (const WifiNetwork &n : *networks)
        homes += n.ssid == QLatin1String("Home");
    EXPECT_EQ(homes, 0) << "Home at 45 % is weaker than every NetNN";

    const auto state = wifi->readInterface();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->powerOn);
    EXPECT_EQ(state->currentSsid, QStringLiteral("Weak"));
    EXPECT_EQ(state->knownSsids, QStringList{QStringLiteral("Known")});
    // The interface reports the raw scan with all three Home entries: 20 + 1 + 1 + 3. Merging by
    // name and cutting to 15 happen later, in the list.
    EXPECT_EQ(state->scanResults.size(), 25);
    const auto home = strongestNetwork(state->scanResults, QStringLiteral("Home"));
    ASSERT_TRUE(home);
    // The two at 45 % beat the one at 30 %, and between the equals the first in the scan wins.
    EXPECT_EQ(home->handle, home2);
    EXPECT_EQ(home->rssi, -78);
}

// The device and its access points are still there; only the manager's switch is off. The
// interface is then still reported, but the list is absent rather than empty.
TEST_F(NetworkManagerTest, PowerOffMeansNoList)
{
    mock->call(kManager, kMockIface, QStringLiteral("SetProperty"),
               {kManager, kNmIface, QStringLiteral("WirelessEnabled"), QVariant::fromValue(QDBusVariant(false))});
    const auto state = wifi->readInterface();
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->powerOn);
    EXPECT_FALSE(wifiNetworkList(state));
}

TEST_F(NetworkManagerTest, PowerCommandReachesTheManager)
{
    wifi->setPower(false);
    // Polled, since the change need not be visible the moment setPower returns.
    EXPECT_TRUE(test::waitUntil([&] { return wifi->readInterface() && !wifi->readInterface()->powerOn; }));
}

// An unknown name and one in the wrong case must not start a join. They are sent first, so if
// either had led to a call, it would be in the mock's log before the one for Home.
TEST_F(NetworkManagerTest, JoinOnlyACachedNameByItsAccessPoint)
{
    joinWifi(*wifi, QStringLiteral("Nowhere"));
    joinWifi(*wifi, QStringLiteral("home"));
    joinWifi(*wifi, QStringLiteral("Home"));
    ASSERT_TRUE(test::waitUntil([&] { return joins() > 0; }));
    const auto calls = mock->calls(kManager, QStringLiteral("AddAndActivateConnection"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(joins(), 1);
    ASSERT_EQ(calls.first().size(), 3);
    // The arguments are the settings, the device and the access point, in that order. Naming the
    // access point ties the join to the strongest Home instead of leaving the choice open.
    EXPECT_EQ(calls.first().at(1).value<QDBusObjectPath>().path(), device);
    EXPECT_EQ(calls.first().at(2).value<QDBusObjectPath>().path(), home2);
}

// A saved network is joined through its stored connection, whose path is the first argument, so no
// new connection is added.
TEST_F(NetworkManagerTest, JoinOfASavedNetworkActivatesItsConnection)
{
    joinWifi(*wifi, QStringLiteral("Known"));
    ASSERT_TRUE(test::waitUntil([&] { return joins() > 0; }));
    const auto calls = mock->calls(kManager, QStringLiteral("ActivateConnection"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().at(0).value<QDBusObjectPath>().path(), known);
}

TEST_F(NetworkManagerTest, RescanAsksTheDevice)
{
    wifi->requestScan();
    EXPECT_TRUE(test::waitUntil([&] { return mock->callCount(device, QStringLiteral("RequestScan")) == 1; }));
}

// Without a bus there is no interface to report. The scan and power requests have no result to
// check; they must simply return.
TEST(NetworkManagerUnreachable, NoBusMeansNoInterface)
{
    NetworkManagerWifi wifi(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kest-bus"),
                                                          QStringLiteral("nowhere-nm")));
    EXPECT_FALSE(wifi.readInterface());
    wifi.requestScan();
    wifi.setPower(true);
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere-nm"));
}

TEST(NetworkManagerStrength, PercentToDbm)
{
    // The percentage is limited to 0..100, halved with the remainder dropped, and 100 is
    // subtracted: 45 gives 22 and so -78, while 1 gives 0 and so -100. The rows 255 and -3 check
    // the two limits.
    const std::pair<int, int> table[] = {{0, -100}, {1, -100}, {2, -99}, {5, -98}, {45, -78},
                                         {50, -75}, {99, -51}, {100, -50}, {255, -50}, {-3, -100}};
    for (const auto &[percent, dbm] : table)
        EXPECT_EQ(NetworkManagerWifi::strengthToDbm(percent), dbm) << percent;
}

// The byte E9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence that is not completed
// here. Such a name gives an empty string rather than one with replacement characters, and so does
// an empty input.
TEST(NetworkManagerSsid, InvalidUtf8IsWithheld)
{
    EXPECT_EQ(NetworkManagerWifi::decodeSsid(QByteArray("Caf\xc3\xa9")), QStringLiteral("Café"));
    EXPECT_EQ(NetworkManagerWifi::decodeSsid(QByteArray("Caf\xe9")), QString());
    EXPECT_EQ(NetworkManagerWifi::decodeSsid(QByteArray()), QString());
}

} // namespace
} // namespace kest
