#include "platform/tool_process.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace kest {

ToolProcess runToolProcess(const QString &program, const QStringList &arguments, bool cLocale, qint64 timeLimitMs)
{
    const QDeadlineTimer deadline = timeLimitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeLimitMs);
    ToolProcess run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (cLocale) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(environment);
    }
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return run;
    run.started = true;
    run.pid = process.processId();
    while (process.waitForReadyRead(int(deadline.remainingTime())))
        run.output += process.readAllStandardOutput();
    process.waitForFinished(int(deadline.remainingTime()));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        run.timedOut = true;
    }
    run.output += process.readAllStandardOutput();
    run.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    return run;
}

} // namespace kest
