/*
 * Starts real D-Bus, python-dbusmock and PulseAudio processes for tests and stops them when their
 * objects go. Each start() launches a child, then runs the event loop until the child proves ready
 * or exits. A PrivateBus must be started before a DbusMock that uses it, because the mock reads
 * its address at start, and must outlive that mock, which keeps a reference to it.
 */
#include "support/test_daemons.h"

#include "support/wait.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace kest::test {

// Asks politely first, then kills, so a destructor waits about six seconds at worst. A process
// that never started or has already ended is left alone.
static void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

PrivateBus::~PrivateBus()
{
    // Qt keeps named connections in a table for the whole process, so they would outlast this
    // object unless closed by name. This is done while the daemon still runs.
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    stop(m_daemon);
}

bool PrivateBus::start()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return false;
    // With --nofork the daemon stays our direct child, so stop() reaches it. It prints its address
    // on standard output, which is read below.
    m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                            QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return false;
    // Also ends when the daemon exits; the line read is then empty and start() answers false.
    if (!waitUntil([this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; }))
        return false;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

QDBusConnection PrivateBus::connect(const QString &name)
{
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

DbusMock::DbusMock(PrivateBus &bus, QString service, QStringList arguments)
    : m_bus(bus), m_service(std::move(service)), m_arguments(std::move(arguments))
{
}

DbusMock::~DbusMock()
{
    stop(m_process);
}

bool DbusMock::start()
{
    // A fixed path, so a python3 found earlier in PATH, such as one in a virtual environment, is
    // not used.
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        return false;
    // The import fails with a non-zero exit code where the module is not installed, which is
    // noticed here instead of after the long wait below.
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return false;

    // Both variables name the private bus, so the mock lands there whether its arguments say
    // --system or --session.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_bus.address());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    m_process.setProcessEnvironment(env);
    // The mock logs every call on its standard output; an unread pipe would fill and stall it.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + m_arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    m_connection = m_bus.connect(QStringLiteral("mock-driver-") + m_service);
    // The service name appearing on the bus is the sign of readiness. The condition also holds
    // when the mock has exited, hence the second look at the state afterwards.
    return waitUntil(
               [this] {
                   return m_process.state() == QProcess::NotRunning
                       || m_connection.interface()->isServiceRegistered(m_service).value();
               },
               std::chrono::seconds(20))
        && m_process.state() == QProcess::Running;
}

QDBusMessage DbusMock::call(const QString &path, const QString &interface, const QString &method,
                            const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, path, interface, method);
    message.setArguments(arguments);
    // Blocks for up to 10 seconds without running the event loop; a timeout comes back as an error
    // message.
    return m_connection.call(message, QDBus::Block, 10000);
}

QList<QVariantList> DbusMock::calls(const QString &path, const QString &method)
{
    QList<QVariantList> result;
    const QDBusMessage reply =
        call(path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"), {method});
    // An error reply gives an empty list, just like a method that was not called, so a mistyped
    // path also counts as zero calls.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return result;
    // Qt hands over an array of structures undecoded, so it is walked by hand. Each entry is a
    // timestamp, which is dropped, and the list of arguments.
    const QDBusArgument log = reply.arguments().at(0).value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        quint64 time = 0;
        QVariantList arguments;
        log.beginStructure();
        log >> time >> arguments;
        log.endStructure();
        result.append(arguments);
    }
    log.endArray();
    return result;
}

int DbusMock::callCount(const QString &path, const QString &method)
{
    return int(calls(path, method).size());
}

PulseDaemon::~PulseDaemon()
{
    // Stopped before the members go, so the daemon has ended when its temporary folder is removed.
    stop(m_daemon);
}

bool PulseDaemon::start()
{
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulseaudio.isEmpty() || !m_dir.isValid())
        return false;
    QDir(m_dir.path()).mkpath(QStringLiteral("run"));
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    // The XDG rules ask for a runtime directory that its owner alone can enter (mode 0700).
    QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    // Keeps the daemon from inheriting the bus and sound server addresses of the session the tests
    // run in.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setWorkingDirectory(m_dir.path());
    m_daemon.setStandardOutputFile(m_dir.filePath(QStringLiteral("pulse.log")));
    // Both streams share one file; appending keeps this one from truncating it.
    m_daemon.setStandardErrorFile(m_dir.filePath(QStringLiteral("pulse.log")), QIODevice::Append);
    // -n skips the default startup script, so the modules given with -L are the ones loaded, and
    // an idle time of -1 keeps the daemon running with no client.
    m_daemon.start(pulseaudio, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                                QStringLiteral("--disable-shm"), QStringLiteral("--log-target=stderr"),
                                QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix"),
                                QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=kst")});
    if (!m_daemon.waitForStarted(5000))
        return false;
    const QString socket = m_dir.filePath(QStringLiteral("run/pulse/native"));
    // The cheap file check comes first, so pactl is not run before the socket exists. The info
    // text names the default sink, so finding "kst" shows that the null sink is loaded as well.
    return waitUntil(
               [&] {
                   return m_daemon.state() == QProcess::NotRunning
                       || (QFileInfo::exists(socket) && pactl({QStringLiteral("info")}).contains(QStringLiteral("kst")));
               },
               std::chrono::seconds(15))
        && m_daemon.state() == QProcess::Running;
}

QString PulseDaemon::server() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("run/pulse/native"));
}

QString PulseDaemon::pactl(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server());
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    // Keeps the output untranslated, so tests can match its text.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("pactl"), arguments);
    // A timeout, a pactl that cannot start and a command that prints nothing all give an empty
    // string.
    if (!process.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace kest::test
