#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

// Real peers started by the tests themselves, each in its own temporary folder: a private
// D-Bus daemon with a python-dbusmock template on it, and a PulseAudio daemon with a null
// sink. Each `start()` answers false only when the peer genuinely cannot run here.

namespace kest::test {

class PrivateBus {
public:
    ~PrivateBus();
    bool start();
    QString address() const { return m_address; }
    // A connection of this process to the bus, under a name unique to it.
    QDBusConnection connect(const QString &name);

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// `python3 -m dbusmock <arguments>` on the private bus, which the mock sees as both its
// system and its session bus: ({"--system", "-t", "bluez5"}) for a template, or
// ({"--session", service, path, interface}) for a bare object.
class DbusMock {
public:
    DbusMock(PrivateBus &bus, QString service, QStringList arguments);
    ~DbusMock();
    bool start();
    // Calls a method of the mock and answers the reply (an error message on failure).
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {});
    // How many times the object at `path` was called with `method`, per the mock's log.
    int callCount(const QString &path, const QString &method);
    // The arguments of each logged call of `method` on `path`.
    QList<QVariantList> calls(const QString &path, const QString &method);

private:
    PrivateBus &m_bus;
    QString m_service;
    QStringList m_arguments;
    QProcess m_process;
    QDBusConnection m_connection{QString()};
};

class PulseDaemon {
public:
    ~PulseDaemon();
    bool start();
    // The server address for libpulse and pactl.
    QString server() const;
    // Runs pactl against the daemon; answers its standard output, trimmed.
    QString pactl(const QStringList &arguments);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

} // namespace kest::test
