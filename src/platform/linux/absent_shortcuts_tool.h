#pragma once

#include "platform/shortcuts_tool.h"

namespace kest {

// Linux has no shortcuts application: the tool never runs, so no shortcut is ever listed,
// signed or run, and nothing is opened or shown.
class AbsentShortcutsTool final : public ShortcutsTool {
public:
    std::optional<QString> run(const QStringList &) override { return std::nullopt; }
    void openForImport(const QString &) override {}
    void notify(const QString &, const QString &, const QString &) override {}
};

} // namespace kest
