/*
 * Makes D-Bus calls that cannot hold the caller for long, and decodes the object trees and path
 * values that come back. A blocking call goes through callBounded, which asks the Backoff before
 * sending and gives it the reply afterwards. From the error name the Backoff sets either a timed
 * wait or an absent mark, which the service's registration on the bus clears. Calls refused
 * locally return D-Bus error replies, so callers handle them like any failed call.
 */
#include "platform/linux/dbus_objects.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace kest::dbus {

// How long a service that timed out is left alone.
static constexpr auto kBackoff = std::chrono::seconds(10);

Backoff::Backoff() = default;

Backoff::Backoff(const QDBusConnection &bus, const QString &service)
    : m_watcher(std::make_unique<QDBusServiceWatcher>(service, bus, QDBusServiceWatcher::WatchForRegistration))
{
    // The watcher is owned by this object and is also the connection's context, so the captured
    // `this` cannot be used after destruction. A timed wait in progress is left to run out.
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, m_watcher.get(),
                     [this] { m_absent = false; });
}

Backoff::~Backoff() = default;

// A normal reply changes nothing, and errors other than those named here start no wait.
void Backoff::note(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return;
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || error == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        m_until = std::chrono::steady_clock::now() + kBackoff;
    // Only with a watch can the service's arrival end the wait.
    if (m_watcher
        && (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")))
        m_absent = true;
}

QDBusMessage callBounded(const QDBusConnection &bus, QDBusMessage call, Backoff *backoff)
{
    if (!bus.isConnected())
        return call.createErrorReply(QDBusError::Disconnected, QStringLiteral("no bus"));
    // Tested before holding(), which is also true for an absent service and would report a
    // time-out instead.
    if (backoff && backoff->absent())
        return call.createErrorReply(QDBusError::ServiceUnknown, QStringLiteral("the service is not running"));
    if (backoff && backoff->holding())
        return call.createErrorReply(QDBusError::NoReply, QStringLiteral("service timed out recently"));
    // Without auto-start the bus answers a call to an unowned name with an error, and note() needs
    // that error to mark the service absent.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kReadTimeoutMs);
    if (backoff)
        backoff->note(reply);
    return reply;
}

void sendAndForget(const QDBusConnection &bus, QDBusMessage call)
{
    if (!bus.isConnected())
        return;
    call.setAutoStartService(false);
    bus.send(call);
}

std::optional<ManagedObjects> managedObjects(const QDBusConnection &bus, const QString &service,
                                             const QString &root, Backoff *backoff)
{
    const QDBusMessage reply = callBounded(
        bus,
        QDBusMessage::createMethodCall(service, root, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                       QStringLiteral("GetManagedObjects")),
        backoff);
    // The decoding below expects exactly this shape, path to interface to property to variant, so
    // anything else is refused first.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1
        || reply.signature() != QLatin1String("a{oa{sa{sv}}}"))
        return std::nullopt;
    const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
    ManagedObjects objects;
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        argument.beginMapEntry();
        argument >> path >> interfaces;
        argument.endMapEntry();
        objects.append({path.path(), interfaces});
    }
    argument.endMap();
    return objects;
}

// The result points into `objects`, so it holds only while that list lives unchanged; an unlisted
// path gives null.
const Interfaces *findObject(const ManagedObjects &objects, const QString &path)
{
    for (const auto &object : objects)
        if (object.first == path)
            return &object.second;
    return nullptr;
}

QVariant unwrapVariant(QVariant value)
{
    // Variants can be nested: 5 inside two QDBusVariant layers takes two passes to come out.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QString objectPath(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return QString();
}

QStringList objectPaths(const QVariant &value)
{
    QStringList paths;
    // Takes a list that is already decoded or one still marshalled; other types give an empty
    // list.
    if (value.userType() == qMetaTypeId<QList<QDBusObjectPath>>()) {
        for (const QDBusObjectPath &path : value.value<QList<QDBusObjectPath>>())
            paths.append(path.path());
    } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("ao"))
            return paths;
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusObjectPath path;
            argument >> path;
            paths.append(path.path());
        }
        argument.endArray();
    }
    return paths;
}

} // namespace kest::dbus
