/*
 * Drives a private Avahi daemon and its advertisements through child processes. Each daemon
 * command is one blocking run of the script, and its outcome is kept in started and failure, while
 * an Advertisement keeps its avahi-publish process running because the service lasts only as long
 * as that process. A LoopbackAvahi should therefore outlive the advertisements made on it.
 */
#include "support/loopback_avahi.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <unistd.h>

namespace kest::test {
namespace {

const QString script = QStringLiteral(KEST_TOOLS_DIR "/avahi-loopback.sh");

} // namespace

LoopbackAvahi::LoopbackAvahi()
{
    if (geteuid() != 0) {
        failure = QStringLiteral("the loopback Avahi daemon needs root");
        return;
    }
    started = run(QStringLiteral("start"));
}

LoopbackAvahi::~LoopbackAvahi()
{
    // Also runs after a failed start. The temporary folder still exists here, as members are
    // destroyed after this body.
    run(QStringLiteral("stop"));
}

bool LoopbackAvahi::restartDaemon()
{
    return started && run(QStringLiteral("restart"));
}

bool LoopbackAvahi::stopDaemon()
{
    return started && run(QStringLiteral("stop-daemon"));
}

// Works after stopDaemon() because that leaves started true.
bool LoopbackAvahi::startDaemon()
{
    return started && run(QStringLiteral("start-daemon"));
}

bool LoopbackAvahi::run(const QString &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), {script, command, dir.path(), QString::number(getpid())});
    // Starting may wait for another suite to let go of the daemon.
    if (!process.waitForFinished(150000)) {
        process.kill();
        process.waitForFinished();
        failure = QStringLiteral("%1 timed out").arg(command);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // The channels are merged, so this includes what the script wrote to standard error.
        failure = QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

Advertisement::Advertisement(const QString &name, const QString &type, quint16 port)
    : process(std::make_unique<QProcess>())
{
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral("avahi-publish"), {QStringLiteral("-s"), name, type, QString::number(port)});
    QByteArray said;
    QDeadlineTimer deadline(10000);
    // Ends on success, on early exit or after 10 seconds. Output is accumulated because the
    // awaited phrase may arrive in pieces.
    while (!deadline.hasExpired() && process->state() != QProcess::NotRunning) {
        process->waitForReadyRead(100);
        said += process->readAll();
        if (said.contains("Established under name")) {
            ok = true;
            return;
        }
    }
}

Advertisement::~Advertisement()
{
    withdraw();
}

void Advertisement::withdraw()
{
    // Makes a repeated call harmless, such as the destructor's after an explicit withdraw().
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished();
    }
}

} // namespace kest::test
