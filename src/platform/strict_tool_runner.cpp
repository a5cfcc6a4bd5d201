/*
 * Reduces a tool run to all or nothing; a clean exit that printed nothing gives an empty text, not
 * none.
 */
#include "platform/strict_tool_runner.h"

#include "platform/tool_process.h"

namespace kest {

std::optional<QString> runToolStrict(const QString &program, const QStringList &arguments)
{
    const ToolProcess run = runToolProcess(program, arguments);
    if (!run.started || !run.exitedNormally || run.exitCode != 0)
        return std::nullopt;
    return QString::fromUtf8(run.output);
}

} // namespace kest
