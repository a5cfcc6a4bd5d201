/*
 * Turns six signals of the Secret Service on the session bus into the inherited changed(). The
 * constructor subscribes by a table of interface and signal names; each delivery then runs
 * noticed(), which passes on nothing about what changed.
 */
#include "platform/linux/secret_service_changes.h"

#include <QDBusConnection>

namespace kest {
namespace {

constexpr char secretService[] = "org.freedesktop.secrets";

struct Watched {
    const char *interface;
    const char *signal;
};

constexpr Watched watched[] = {
    {"org.freedesktop.Secret.Service", "CollectionCreated"},
    {"org.freedesktop.Secret.Service", "CollectionChanged"},
    {"org.freedesktop.Secret.Service", "CollectionDeleted"},
    {"org.freedesktop.Secret.Collection", "ItemCreated"},
    {"org.freedesktop.Secret.Collection", "ItemChanged"},
    {"org.freedesktop.Secret.Collection", "ItemDeleted"},
};

} // namespace

SecretServiceChanges::SecretServiceChanges(QObject *parent)
    : SecretChanges(parent)
{
    // noticed() takes no arguments, and Qt D-Bus lets a slot take fewer than the signal carries,
    // so one slot fits every row.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // An empty path: every collection and item, wherever the service keeps them.
    for (const Watched &signal : watched)
        bus.connect(QString::fromLatin1(secretService), QString(), QString::fromLatin1(signal.interface),
                    QString::fromLatin1(signal.signal), this, SLOT(noticed()));
}

void SecretServiceChanges::noticed()
{
    emit changed();
}

} // namespace kest
