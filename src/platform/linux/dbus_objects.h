#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <chrono>
#include <memory>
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
// service costs one time-out now and then rather than one per reading. Made for a service on
// a bus, it also keeps them away while the service is not there: from a call that found no
// owner of its name until the bus announces one, so a service that is not installed costs
// no call at all per reading. Made and asked on the main thread.
class Backoff {
public:
    Backoff();
    Backoff(const QDBusConnection &bus, const QString &service);
    ~Backoff();
    Backoff(const Backoff &) = delete;
    Backoff &operator=(const Backoff &) = delete;

    bool holding() const { return m_absent || std::chrono::steady_clock::now() < m_until; }
    // Whether the service was found missing and has not come since.
    bool absent() const { return m_absent; }
    void note(const QDBusMessage &reply);

private:
    std::chrono::steady_clock::time_point m_until;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    bool m_absent = false;
};

// A blocking call; the reply is an error message on failure or time-out (or at once while
// `backoff` holds: the error of the missing service, or of the time-out).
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
