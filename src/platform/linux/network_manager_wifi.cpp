/*
 * Maps Wi-Fi readings and commands onto NetworkManager's D-Bus objects. Each public operation
 * starts from a fresh snapshot of the object tree and gives up quietly when there is no manager or
 * Wi-Fi device. Readings are built from that snapshot, plus one GetSettings call for each saved
 * connection whose SSID is not cached yet. Commands are sent without waiting for an answer, so
 * their effect shows only in a later readInterface(). The handle in a scan result is the access
 * point's object path, which join() needs back unchanged.
 */
#include "platform/linux/network_manager_wifi.h"

#include "platform/linux/dbus_objects.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringDecoder>

#include <algorithm>

namespace kest {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
// NetworkManager's object manager sits here, one level above the manager object itself.
const QString kRoot = QStringLiteral("/org/freedesktop");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDeviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWirelessIface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPointIface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kSettingsIface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kConnectionIface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");

constexpr uint kDeviceTypeWifi = 2;
constexpr uint kApFlagPrivacy = 0x1;

using ConnectionSettings = QMap<QString, QVariantMap>;

} // namespace

// The object tree as one reply described it, so the device, its access points and the saved
// connections are looked up in the same state. `device` is always a path present in `objects`.
struct NetworkManagerWifi::Snapshot {
    dbus::ManagedObjects objects;
    QString device; // path of the Wi-Fi device
    bool powerOn = false;
};

// m_backoff is built from m_bus, not from the parameter, which has been moved from by then; this
// relies on m_bus being declared first.
NetworkManagerWifi::NetworkManagerWifi(QDBusConnection systemBus) : m_bus(std::move(systemBus)), m_backoff(m_bus, kService)
{
    // Qt D-Bus can marshal this nested map only after it is registered; join() sends one as an
    // argument.
    qDBusRegisterMetaType<ConnectionSettings>();
}

int NetworkManagerWifi::strengthToDbm(int strength)
{
    // The division comes before the subtraction: 54 and 55 both give 27 - 100 = -73. Out-of-range
    // input is clamped first, so 130 counts as 100 and gives -50.
    return std::clamp(strength, 0, 100) / 2 - 100;
}

QString NetworkManagerWifi::decodeSsid(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back, waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString does the decoding, so hasError() means something only after this
    // line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    return text;
}

std::optional<NetworkManagerWifi::Snapshot> NetworkManagerWifi::readSnapshot()
{
    std::optional<dbus::ManagedObjects> objects = dbus::managedObjects(m_bus, kService, kRoot, &m_backoff);
    if (!objects)
        return std::nullopt;
    const dbus::Interfaces *manager = dbus::findObject(*objects, kManagerPath);
    if (!manager || !manager->contains(kManagerIface))
        return std::nullopt;
    // Copied out of the tree, so these properties do not depend on `objects`, which is moved away
    // below.
    const QVariantMap managerProps = manager->value(kManagerIface);
    for (const QString &path : dbus::objectPaths(managerProps.value(QStringLiteral("Devices")))) {
        const dbus::Interfaces *device = dbus::findObject(*objects, path);
        // Devices of other kinds, and paths missing from the reply, are skipped; the first device
        // that passes both tests is used.
        if (!device || !device->contains(kWirelessIface))
            continue;
        if (device->value(kDeviceIface).value(QStringLiteral("DeviceType")).toUInt() != kDeviceTypeWifi)
            continue;
        Snapshot snapshot;
        snapshot.device = path;
        snapshot.powerOn = managerProps.value(QStringLiteral("WirelessEnabled")).toBool();
        // Moved last, because `manager` and `device` point into the tree and must not be used
        // after this.
        snapshot.objects = std::move(*objects);
        return snapshot;
    }
    return std::nullopt;
}

// Returns the SSIDs of the saved connections in the order given, and fills the optional map for
// join(). The list must be complete, since the cache is cut down to the paths in it; an empty list
// empties the cache.
QStringList NetworkManagerWifi::knownSsids(const QStringList &connectionPaths,
                                           QHash<QString, QString> *ssidToConnection)
{
    QHash<QString, QString> kept;
    QStringList ssids;
    for (const QString &path : connectionPaths) {
        auto cached = m_connectionSsids.constFind(path);
        QString ssid;
        if (cached != m_connectionSsids.cend()) {
            ssid = *cached;
        } else {
            const QDBusMessage reply = dbus::callBounded(
                m_bus, QDBusMessage::createMethodCall(kService, path, kConnectionIface, QStringLiteral("GetSettings")),
                &m_backoff);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
                continue; // not kept: asked again next time
            const auto settings = qdbus_cast<ConnectionSettings>(reply.arguments().at(0));
            // A connection without a wireless section, such as a wired one, gives empty bytes here
            // and so an empty SSID.
            ssid = decodeSsid(settings.value(QStringLiteral("802-11-wireless")).value(QStringLiteral("ssid")).toByteArray());
        }
        // Empty names are kept as well, so that connections without a usable SSID are not asked
        // for their settings at every reading.
        kept.insert(path, ssid);
        if (ssid.isEmpty())
            continue;
        ssids.append(ssid);
        // When several connections share an SSID, the first one listed is the one join()
        // activates.
        if (ssidToConnection && !ssidToConnection->contains(ssid))
            ssidToConnection->insert(ssid, path);
    }
    // Replacing the cache, rather than adding to it, drops the connections that no longer exist.
    m_connectionSsids = std::move(kept);
    return ssids;
}

std::optional<WifiInterfaceState> NetworkManagerWifi::readInterface()
{
    const std::optional<Snapshot> snapshot = readSnapshot();
    if (!snapshot)
        return std::nullopt;
    WifiInterfaceState state;
    state.powerOn = snapshot->powerOn;
    // With the radio off, only the power state is reported; the networks and saved connections are
    // not read.
    if (!state.powerOn)
        return state;

    // Dereferenced without a check because readSnapshot() found the device in this same tree.
    const QVariantMap wireless = dbus::findObject(snapshot->objects, snapshot->device)->value(kWirelessIface);
    const QString active = dbus::objectPath(wireless.value(QStringLiteral("ActiveAccessPoint")));
    for (const QString &path : dbus::objectPaths(wireless.value(QStringLiteral("AccessPoints")))) {
        const dbus::Interfaces *object = dbus::findObject(snapshot->objects, path);
        if (!object || !object->contains(kAccessPointIface))
            continue;
        const QVariantMap ap = object->value(kAccessPointIface);
        WifiScanResult result;
        result.ssid = decodeSsid(ap.value(QStringLiteral("Ssid")).toByteArray());
        result.rssi = strengthToDbm(int(ap.value(QStringLiteral("Strength")).toUInt()));
        // Any one of the three marks the network as secured: the privacy bit alone is enough, and
        // so are non-zero WPA or RSN flags.
        result.secure = (ap.value(QStringLiteral("Flags")).toUInt() & kApFlagPrivacy) != 0
            || ap.value(QStringLiteral("WpaFlags")).toUInt() != 0 || ap.value(QStringLiteral("RsnFlags")).toUInt() != 0;
        result.handle = path;
        state.scanResults.append(result);
    }
    if (const dbus::Interfaces *object = dbus::findObject(snapshot->objects, active)) {
        // An object without the access point interface gives an empty map, hence an empty SSID,
        // and currentSsid is then left unset.
        const QString ssid = decodeSsid(object->value(kAccessPointIface).value(QStringLiteral("Ssid")).toByteArray());
        if (!ssid.isEmpty())
            state.currentSsid = ssid;
    }

    const dbus::Interfaces *settings = dbus::findObject(snapshot->objects, kSettingsPath);
    const QStringList connections =
        settings ? dbus::objectPaths(settings->value(kSettingsIface).value(QStringLiteral("Connections"))) : QStringList();
    state.knownSsids = knownSsids(connections, nullptr);
    return state;
}

void NetworkManagerWifi::setPower(bool on)
{
    // The snapshot is read only as a test: nothing is sent unless NetworkManager answers and has a
    // Wi-Fi device.
    if (!readSnapshot())
        return;
    QDBusMessage set = QDBusMessage::createMethodCall(kService, kManagerPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    // Properties.Set takes its value as a D-Bus variant; without the QDBusVariant wrapper a plain
    // boolean would be sent and the signature would not match.
    set << kManagerIface << QStringLiteral("WirelessEnabled") << QVariant::fromValue(QDBusVariant(on));
    dbus::sendAndForget(m_bus, set);
}

void NetworkManagerWifi::join(const WifiScanResult &network)
{
    const std::optional<Snapshot> snapshot = readSnapshot();
    if (!snapshot || network.handle.isEmpty())
        return;
    const QVariantMap wireless = dbus::findObject(snapshot->objects, snapshot->device)->value(kWirelessIface);
    // Only an access point the device still lists.
    if (!dbus::objectPaths(wireless.value(QStringLiteral("AccessPoints"))).contains(network.handle))
        return;
    const dbus::Interfaces *settings = dbus::findObject(snapshot->objects, kSettingsPath);
    const QStringList connections =
        settings ? dbus::objectPaths(settings->value(kSettingsIface).value(QStringLiteral("Connections"))) : QStringList();
    QHash<QString, QString> ssidToConnection;
    knownSsids(connections, &ssidToConnection);

    // Empty SSIDs never enter the map, so a network whose name is withheld always takes the second
    // route, adding a connection.
    const auto saved = ssidToConnection.constFind(network.ssid);
    if (saved != ssidToConnection.cend()) {
        QDBusMessage activate =
            QDBusMessage::createMethodCall(kService, kManagerPath, kManagerIface, QStringLiteral("ActivateConnection"));
        // The order is fixed by the method: connection, device, then access point.
        activate << QVariant::fromValue(QDBusObjectPath(*saved)) << QVariant::fromValue(QDBusObjectPath(snapshot->device))
                 << QVariant::fromValue(QDBusObjectPath(network.handle));
        dbus::sendAndForget(m_bus, activate);
        return;
    }
    QDBusMessage add = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerIface,
                                                      QStringLiteral("AddAndActivateConnection"));
    // The settings are left empty on purpose: NetworkManager completes them from the access point.
    add << QVariant::fromValue(ConnectionSettings()) << QVariant::fromValue(QDBusObjectPath(snapshot->device))
        << QVariant::fromValue(QDBusObjectPath(network.handle));
    dbus::sendAndForget(m_bus, add);
}

void NetworkManagerWifi::requestScan()
{
    const std::optional<Snapshot> snapshot = readSnapshot();
    if (!snapshot)
        return;
    QDBusMessage scan =
        QDBusMessage::createMethodCall(kService, snapshot->device, kWirelessIface, QStringLiteral("RequestScan"));
    // RequestScan expects an options map even when there are no options to give.
    scan << QVariant::fromValue(QVariantMap());
    dbus::sendAndForget(m_bus, scan);
}

} // namespace kest
