#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <chrono>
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

// Keeps callers away from a service that let a call time out, for a while, so that a hung
// service costs one time-out now and then rather than one per reading.
class Backoff {
public:
    bool holding() const { return std::chrono::steady_clock::now() < m_until; }
    void note(const QDBusMessage &reply);

private:
    std::chrono::steady_clock::time_point m_until;
};

// A blocking call; the reply is an error message on failure or time-out (or at once while
// `backoff` holds).
QDBusMessage callBounded(const QDBusConnection &bus, QDBusMessage call, Backoff *backoff = nullptr);

// A call whose answer nobody waits for (for commands that may take seconds).
void sendAndForget(const QDBusConnection &bus, QDBusMessage call);

// org.freedesktop.DBus.ObjectManager.GetManagedObjects of `service` at `root`.
std::optional<ManagedObjects> managedObjects(const QDBusConnection &bus, const QString &service,
                                             const QString &root, Backoff *backoff = nullptr);

const Interfaces *findObject(const ManagedObjects &objects, const QString &path);

// Property values as QtDBus hands them over inside variants.
QString objectPath(const QVariant &value);
QStringList objectPaths(const QVariant &value);
QVariant unwrapVariant(QVariant value);

} // namespace kest::dbus
