#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kest {

// The user-automation tool that runs named shortcuts, with the two desktop services the
// focus switch needs around it. Callable from any thread.
class ShortcutsTool {
public:
    virtual ~ShortcutsTool() = default;

    // Runs the command-line tool with these arguments ("list", "run <name>", "sign ...")
    // and answers its standard output; none when it cannot start or exits non-zero.
    // Blocks until the tool ends, with no time limit.
    virtual std::optional<QString> run(const QStringList &arguments) = 0;
    // Opens a signed shortcut file so that the tool's application offers to import it.
    // Called on the main thread; returns at once.
    virtual void openForImport(const QString &file) = 0;
    // Shows a user notification at once, asking for permission (alerts only) first without
    // waiting for the answer; nothing is shown when permission is refused.
    virtual void notify(const QString &title, const QString &body, const QString &requestId) = 0;
};

} // namespace kest
