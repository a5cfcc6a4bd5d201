/*
 * Runs one child process from start to exit on the calling thread and records how far it got, so
 * fields keep their defaults from the step that failed onwards.
 */
#include "platform/tool_process.h"

#include "platform/child_processes.h"
#include "platform/helper_ending.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace kest {

ToolProcess runToolProcess(const QString &program, const QStringList &arguments, bool cLocale, qint64 timeLimitMs)
{
    // The clock starts before the child does, so slow starting uses up part of the limit.
    const QDeadlineTimer deadline = timeLimitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeLimitMs);
    ToolProcess run;
    if (helperIsEnding())
        return run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Setting an environment replaces the inherited one whole, so it begins as a copy of the
    // helper's own.
    if (cLocale) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(environment);
    }
    leadOwnProcessGroup(process);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return run;
    run.started = true;
    // Taken while the child runs: QProcess answers 0 once it has ended.
    run.pid = process.processId();
    // Killed at the time limit, or with its group when the helper is ending.
    run.timedOut = !awaitChild(process, deadline, &run.output);
    run.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    return run;
}

} // namespace kest
