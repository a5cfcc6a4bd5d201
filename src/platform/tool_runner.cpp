/*
 * Keeps a tool's text whatever its exit code, but only if the run ended by itself and all of it
 * decodes.
 */
#include "platform/tool_runner.h"

#include "platform/tool_process.h"

#include <QStringDecoder>

namespace kest {

ToolOutput runToolReporting(const QString &program, const QStringList &arguments, qint64 timeLimitMs)
{
    const ToolProcess run = runToolProcess(program, arguments, true, timeLimitMs);
    ToolOutput output;
    // Set before the early return, so a run that timed out still reports its id.
    output.pid = run.pid;
    // What a tool stopped half way printed is not its answer.
    if (!run.started || run.timedOut)
        return output;
    // Stateless counts a character cut off at the very end as an error instead of holding it for
    // more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(run.output);
    if (!decoder.hasError())
        output.text = std::move(text);
    return output;
}

QString runTool(const QString &program, const QStringList &arguments)
{
    return runToolReporting(program, arguments).text;
}

} // namespace kest
