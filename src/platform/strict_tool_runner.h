#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kest {

// Starts a program with an argument vector (no shell), its standard error sent to the null
// device; reads its standard output to the end, then waits for it, with no time limit.
// Answers the output as UTF-8 (invalid bytes replaced), or none when the program cannot
// start, crashes or exits non-zero.
std::optional<QString> runToolStrict(const QString &program, const QStringList &arguments);

} // namespace kest
