/*
 * Runs BluezBluetooth against a mocked org.bluez service on a private message bus, so no real
 * adapter is involved. The fixture starts the bus, then the mock, fills in the devices and
 * connects the client last; the tests then read the device list or ask for a connection and look
 * up in the mock's call log what arrived. Further tests cover a service that hangs, one that
 * appears late, and a bus that cannot be reached. Where the daemon or the mock cannot run, the
 * tests are skipped rather than failed.
 */
#include "platform/linux/bluez_bluetooth.h"
#include "sources/controls/bluetooth_devices.h"

#include "support/test_daemons.h"
#include "support/wait.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>

#include <gtest/gtest.h>

// One method entry of dbusmock's AddObject, D-Bus type (ssss).
struct MockMethod {
    // The four strings go over the bus in this order, so both operators below must keep to it.
    QString name, inSignature, outSignature, code;
};
// Needed before QVariant::fromValue can hold this type, and placed outside the namespace because
// the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(MockMethod)

QDBusArgument &operator<<(QDBusArgument &arg, const MockMethod &m)
{
    // The begin and end calls wrap the four strings into one D-Bus struct; without them they would
    // be sent as four separate values.
    arg.beginStructure();
    arg << m.name << m.inSignature << m.outSignature << m.code;
    arg.endStructure();
    return arg;
}
// The reading side is not called directly in the tests, but qDBusRegisterMetaType needs both
// operators to register the type.
const QDBusArgument &operator>>(const QDBusArgument &arg, MockMethod &m)
{
    arg.beginStructure();
    arg >> m.name >> m.inSignature >> m.outSignature >> m.code;
    arg.endStructure();
    return arg;
}

namespace kest {
namespace {

const QString kBluezMock = QStringLiteral("org.bluez.Mock");

// BlueZ's dbusmock template with adapter hci0 and paired devices Alpha, beta (connected),
// Zeta (connected) and Beta, an unpaired "Stranger" and a paired device without a name.
class BluezTest : public testing::Test {
protected:
    // Each step needs the one before it: the mock needs the bus, the devices need the adapter. A
    // skip or a fatal failure in here also keeps the test body from running, so the tests can use
    // the members without checking them.
    void SetUp() override
    {
        if (!bus.start())
            GTEST_SKIP() << "no dbus-daemon here";
        mock = std::make_unique<test::DbusMock>(
            bus, QStringLiteral("org.bluez"), QStringList{QStringLiteral("--system"), QStringLiteral("-t"), QStringLiteral("bluez5")});
        if (!mock->start())
            GTEST_SKIP() << "python3-dbusmock cannot run here";
        ASSERT_EQ(mock->call(QStringLiteral("/"), kBluezMock, QStringLiteral("AddAdapter"),
                             {QStringLiteral("hci0"), QStringLiteral("host")})
                      .type(),
                  QDBusMessage::ReplyMessage);
        alpha = addDevice("AA:00:00:00:00:01", "Alpha", true, false);
        addDevice("AA:00:00:00:00:02", "beta", true, true);
        addDevice("AA:00:00:00:00:03", "Zeta", true, true);
        addDevice("AA:00:00:00:00:04", "Beta", true, false);
        stranger = addDevice("AA:00:00:00:00:05", "Stranger", false, false);
        // A paired device that reports no Name.
        qDBusRegisterMetaType<MockMethod>();
        // The list needs its own registration besides the element's. Even an empty list must carry
        // the array-of-struct signature, which Qt derives from the registered types.
        qDBusRegisterMetaType<QList<MockMethod>>();
        const QDBusMessage nameless = mock->call(
            QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddObject"),
            {QStringLiteral("/org/bluez/hci0/dev_AA_00_00_00_00_06"), QStringLiteral("org.bluez.Device1"),
             QVariantMap{{QStringLiteral("Address"), QStringLiteral("AA:00:00:00:00:06")},
                         {QStringLiteral("Paired"), true},
                         {QStringLiteral("Connected"), false}},
             QVariant::fromValue(QList<MockMethod>{})});
        ASSERT_EQ(nameless.type(), QDBusMessage::ReplyMessage) << nameless.errorMessage().toStdString();
        // Connected only after all devices are in place, so the client's first reading already
        // finds the whole set.
        bluetooth = std::make_unique<BluezBluetooth>(bus.connect(QStringLiteral("helper")));
    }

    // Adds a device, then pairs and connects it by separate calls as asked, and returns the object
    // path the mock replied with. A failed AddDevice is recorded without stopping the test, and
    // the path is then empty.
    QString addDevice(const char *address, const char *name, bool paired, bool connected)
    {
        const QString a = QString::fromUtf8(address);
        const QDBusMessage added = mock->call(QStringLiteral("/"), kBluezMock, QStringLiteral("AddDevice"),
                                              {QStringLiteral("hci0"), a, QString::fromUtf8(name)});
        EXPECT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
        if (paired)
            mock->call(QStringLiteral("/"), kBluezMock, QStringLiteral("PairDevice"), {QStringLiteral("hci0"), a, 0});
        if (connected)
            mock->call(QStringLiteral("/"), kBluezMock, QStringLiteral("ConnectDevice"), {QStringLiteral("hci0"), a});
        return added.arguments().value(0).toString();
    }
    // Counts both directions, so a command sent to the wrong device is noticed whichever of the
    // two methods it used.
    int connectCalls(const QString &path)
    {
        return mock->callCount(path, QStringLiteral("Connect")) + mock->callCount(path, QStringLiteral("Disconnect"));
    }

    // Members are destroyed in reverse order: first the client, then the mock, and the bus they
    // both use last.
    test::PrivateBus bus;
    std::unique_ptr<test::DbusMock> mock;
    std::unique_ptr<BluezBluetooth> bluetooth;
    QString alpha, stranger;
};

// Only four of the six devices are expected: Stranger is not paired and the sixth has no name.
TEST_F(BluezTest, PairedNamedDevicesConnectedFirstThenByCodePoint)
{
    const auto devices = bluetoothDevices(*bluetooth);
    ASSERT_TRUE(devices);
    QStringList names;
    for (const BTDevice &d : *devices)
        names.append(d.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zeta"), QStringLiteral("beta"), QStringLiteral("Alpha"),
                                  QStringLiteral("Beta")}));
    // Checks that the address moved along with the name when the list was sorted.
    EXPECT_EQ(devices->first().address, QStringLiteral("AA:00:00:00:00:03"));
    EXPECT_TRUE(devices->first().connected);
}

// Malformed addresses must lead to no call at all: wrong characters, five or seven groups, dashes
// instead of colons, a G among the hex digits. The valid address is given in small letters and
// must still reach Alpha, whose address is in capitals.
TEST_F(BluezTest, ConnectGoesToTheListedDeviceOnly)
{
    for (const char *bad : {"../x", "zz", "AA:00:00:00:00", "AA:00:00:00:00:01:02", "AA-00-00-00-00-01",
                            "AA:00:00:00:00:0G", "AA:00:00:00:00:09" /* well formed, unknown */}) {
        bluetooth->setConnected(QString::fromUtf8(bad), true);
    }
    // Calls on one connection arrive in order: once the good one is logged, any bad one
    // would have been too.
    bluetooth->setConnected(QStringLiteral("aa:00:00:00:00:01"), true);
    ASSERT_TRUE(test::waitUntil([&] { return mock->callCount(alpha, QStringLiteral("Connect")) == 1; }));
    const QString bus0 = QStringLiteral("/org/bluez/hci0");
    // Sums over the paths ending in 01 to 06, which are all the devices of the fixture. The one
    // call allowed is Alpha's Connect, already seen above.
    int total = 0;
    for (int i = 1; i <= 6; ++i)
        total += connectCalls(bus0 + QStringLiteral("/dev_AA_00_00_00_00_0%1").arg(i));
    EXPECT_EQ(total, 1);

    // Stranger is unpaired and so is missing from the displayed list, but the service does know
    // its object, and that is enough for the call to go through.
    bluetooth->setConnected(QStringLiteral("AA:00:00:00:00:05"), false);
    EXPECT_TRUE(test::waitUntil([&] { return mock->callCount(stranger, QStringLiteral("Disconnect")) == 1; }));
}

// A service that hangs costs one time-out, then is left alone for a while.
TEST(BluezHung, OneTimeOutThenNoMoreCalls)
{
    test::PrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "no dbus-daemon here";
    const QString objectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
    test::DbusMock mock(bus, QStringLiteral("org.bluez"),
                        {QStringLiteral("--system"), QStringLiteral("org.bluez"), QStringLiteral("/"), objectManager});
    if (!mock.start())
        GTEST_SKIP() << "python3-dbusmock cannot run here";
    // The mocked method answers after 1.5 seconds with an empty dictionary. An empty answer in
    // time would count as a list, as the test after this one shows, so the missing result below
    // means the client had stopped waiting.
    const QDBusMessage added = mock.call(
        QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"),
        {objectManager, QStringLiteral("GetManagedObjects"), QString(), QStringLiteral("a{oa{sa{sv}}}"),
         QStringLiteral("import time; time.sleep(1.5); ret = {}")});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    BluezBluetooth bluetooth(bus.connect(QStringLiteral("helper")));
    EXPECT_FALSE(bluetooth.pairedDevices());
    EXPECT_FALSE(bluetooth.pairedDevices());
    bluetooth.setConnected(QStringLiteral("AA:00:00:00:00:01"), true);
    // Two readings and a connect request, but one call: after the time-out neither the second
    // reading nor setConnected asks the service again.
    EXPECT_EQ(mock.callCount(QStringLiteral("/"), QStringLiteral("GetManagedObjects")), 1);
}

// A service that is not on the bus costs the one call that finds it missing; the readings
// after it ask nothing until the bus announces the service, which is then read again.
TEST(BluezMissing, AskedOnceThenNotUntilItComes)
{
    test::PrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "no dbus-daemon here";
    // Every call meant for BlueZ, as the bus sees it.
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--address"), bus.address(), QStringLiteral("type='method_call',destination='org.bluez'")});
    // Output from the monitor shows that it is running and attached. Going on earlier could let
    // the client's first call pass unseen, and the count would be too low.
    if (!monitor.waitForStarted() || !test::waitUntil([&] { return monitor.bytesAvailable() > 0; }))
        GTEST_SKIP() << "dbus-monitor cannot watch the bus here";
    QByteArray seen = monitor.readAll();
    // Gives the total since the monitor started, not the number since the last use, because the
    // output is collected in seen.
    auto asked = [&] {
        // The bus hands the monitor its copy asynchronously: a call made just before counts
        // once the monitor has printed it.
        test::spin(std::chrono::milliseconds(300));
        seen += monitor.readAll();
        return seen.count("member=GetManagedObjects");
    };

    BluezBluetooth bluetooth(bus.connect(QStringLiteral("helper")));
    for (int reading = 0; reading < 3; ++reading)
        EXPECT_FALSE(bluetooth.pairedDevices());
    EXPECT_EQ(asked(), 1);

    const QString objectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
    // Starting the mock puts org.bluez on the bus, which is the announcement the client is waiting
    // for.
    test::DbusMock mock(bus, QStringLiteral("org.bluez"),
                        {QStringLiteral("--system"), QStringLiteral("org.bluez"), QStringLiteral("/"), objectManager});
    if (!mock.start())
        GTEST_SKIP() << "python3-dbusmock cannot run here";
    const QDBusMessage added = mock.call(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Mock"),
                                         QStringLiteral("AddMethod"),
                                         {objectManager, QStringLiteral("GetManagedObjects"), QString(),
                                          QStringLiteral("a{oa{sa{sv}}}"), QStringLiteral("ret = {}")});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    // Polled because the announcement reaches the client asynchronously, and because the mock can
    // answer only once AddMethod is done. The empty dictionary then gives a list that is present
    // but has no devices.
    EXPECT_TRUE(test::waitUntil([&] { return bluetooth.pairedDevices().has_value(); }));
    // A lower bound, since waitUntil may take several readings before one succeeds.
    EXPECT_GE(mock.callCount(QStringLiteral("/"), QStringLiteral("GetManagedObjects")), 1);
    monitor.kill();
    // Waits for the killed process to end, so the QProcess is not destroyed while it still runs.
    monitor.waitForFinished();
}

// The socket path does not exist, so the connection is never established. Reading must give no
// list, and setConnected only has to return.
TEST(BluezUnreachable, NoBusMeansNoList)
{
    BluezBluetooth bluetooth(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kest-bus"),
                                                           QStringLiteral("nowhere-bluez")));
    EXPECT_FALSE(bluetoothDevices(bluetooth));
    bluetooth.setConnected(QStringLiteral("AA:00:00:00:00:01"), true);
    // Removes the named connection from Qt's own table, where it would otherwise stay for the rest
    // of the run.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere-bluez"));
}

} // namespace
} // namespace kest
