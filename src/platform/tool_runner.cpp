#include "platform/tool_runner.h"

#include "platform/tool_process.h"

#include <QStringDecoder>

namespace kest {

ToolOutput runToolReporting(const QString &program, const QStringList &arguments)
{
    const ToolProcess run = runToolProcess(program, arguments, true);
    ToolOutput output;
    output.pid = run.pid;
    if (!run.started)
        return output;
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
