#include "platform/linux/dbus_objects.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace kest::dbus {

// How long a service that timed out is left alone.
static constexpr auto kBackoff = std::chrono::seconds(10);

void Backoff::note(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")))
        m_until = std::chrono::steady_clock::now() + kBackoff;
}

QDBusMessage callBounded(const QDBusConnection &bus, QDBusMessage call, Backoff *backoff)
{
    if (!bus.isConnected())
        return call.createErrorReply(QDBusError::Disconnected, QStringLiteral("no bus"));
    if (backoff && backoff->holding())
        return call.createErrorReply(QDBusError::NoReply, QStringLiteral("service timed out recently"));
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

const Interfaces *findObject(const ManagedObjects &objects, const QString &path)
{
    for (const auto &object : objects)
        if (object.first == path)
            return &object.second;
    return nullptr;
}

QVariant unwrapVariant(QVariant value)
{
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
