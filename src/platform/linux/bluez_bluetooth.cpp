/*
 * Lists paired devices from BlueZ's object tree and asks a chosen device to connect or disconnect.
 * Both operations read the tree through a bounded blocking call and share one backoff, so a
 * time-out met by one also spares the other a wait.
 */
#include "platform/linux/bluez_bluetooth.h"

#include "platform/linux/dbus_objects.h"

#include <QRegularExpression>

namespace kest {

namespace {

const QString kBluez = QStringLiteral("org.bluez");
const QString kBluezDevice = QStringLiteral("org.bluez.Device1");

// A missing property is an invalid QVariant and becomes nullopt, as does a value of another type;
// an empty string that was sent is kept.
std::optional<QString> textProperty(const QVariantMap &props, const QString &name)
{
    const QVariant value = props.value(name);
    if (value.userType() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

BluezBluetooth::BluezBluetooth(QDBusConnection systemBus) : m_bus(std::move(systemBus)), m_backoff(m_bus, kBluez) {}

bool BluezBluetooth::isWellFormedAddress(const QString &address)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return form.match(address).hasMatch();
}

std::optional<QList<PairedDevice>> BluezBluetooth::pairedDevices()
{
    const std::optional<dbus::ManagedObjects> objects = dbus::managedObjects(m_bus, kBluez, QStringLiteral("/"), &m_backoff);
    // Nullopt means that no usable answer came, whereas an empty list means BlueZ answered and has
    // no paired device.
    if (!objects)
        return std::nullopt;
    QList<PairedDevice> devices;
    for (const auto &[path, interfaces] : *objects) {
        if (!interfaces.contains(kBluezDevice))
            continue;
        const QVariantMap props = interfaces.value(kBluezDevice);
        // A missing property converts to false, so an object without it counts as unpaired.
        if (!props.value(QStringLiteral("Paired")).toBool())
            continue;
        PairedDevice device;
        device.name = textProperty(props, QStringLiteral("Name"));
        device.address = textProperty(props, QStringLiteral("Address"));
        device.connected = props.value(QStringLiteral("Connected")).toBool();
        devices.append(device);
    }
    return devices;
}

void BluezBluetooth::setConnected(const QString &address, bool connect)
{
    if (!isWellFormedAddress(address))
        return;
    const std::optional<dbus::ManagedObjects> objects = dbus::managedObjects(m_bus, kBluez, QStringLiteral("/"), &m_backoff);
    if (!objects)
        return;
    for (const auto &[path, interfaces] : *objects) {
        if (!interfaces.contains(kBluezDevice))
            continue;
        const std::optional<QString> known = textProperty(interfaces.value(kBluezDevice), QStringLiteral("Address"));
        // The form check accepts both cases of hex digits, so a pair written "ab" must match a
        // listed "AB".
        if (!known || known->compare(address, Qt::CaseInsensitive) != 0)
            continue;
        dbus::sendAndForget(m_bus, QDBusMessage::createMethodCall(kBluez, path, kBluezDevice,
                                                                  connect ? QStringLiteral("Connect")
                                                                          : QStringLiteral("Disconnect")));
        // The first match ends the search, so one request sends at most one call.
        return;
    }
}

} // namespace kest
