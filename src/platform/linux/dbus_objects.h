#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

// Small helpers for talking to system services over D-Bus from the main thread: every
// blocking call is bounded by a short time-out and never starts a service that is not
// already running, so a missing or hung service costs little.

namespace kest::dbus {

// Interface name → property name → value.
using Interfaces = QMap<QString, QVariantMap>;
// Object path → its interfaces, in the order the service listed them.
using ManagedObjects = QList<std::pair<QString, Interfaces>>;

inline constexpr int kReadTimeoutMs = 500;

// A blocking call; the reply is an error message on failure or time-out.
QDBusMessage callBounded(const QDBusConnection &bus, QDBusMessage call, int timeoutMs = kReadTimeoutMs);

// A call whose answer nobody waits for (for commands that may take seconds).
void sendAndForget(const QDBusConnection &bus, QDBusMessage call);

// org.freedesktop.DBus.ObjectManager.GetManagedObjects of `service` at `root`.
std::optional<ManagedObjects> managedObjects(const QDBusConnection &bus, const QString &service,
                                             const QString &root);

const Interfaces *findObject(const ManagedObjects &objects, const QString &path);

// Property values as QtDBus hands them over inside variants.
QString objectPath(const QVariant &value);
QStringList objectPaths(const QVariant &value);
QVariant unwrapVariant(QVariant value);

} // namespace kest::dbus
