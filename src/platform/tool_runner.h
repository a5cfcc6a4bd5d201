#pragma once

#include <QString>
#include <QStringList>

namespace kest {

// A tool's standard output as text, with the id its process had.
struct ToolOutput {
    QString text; // empty when the tool could not start, was stopped at its time limit or printed bytes that are not UTF-8
    qint64 pid = 0;
};

// Runs a tool (argument vector, never a shell; LC_ALL=C; standard error discarded), reads
// its output to the end and waits for it; with a time limit (milliseconds, -1 for none) it
// is killed once that has passed. The exit status is not looked at. Blocking: call it from
// a worker.
ToolOutput runToolReporting(const QString &program, const QStringList &arguments, qint64 timeLimitMs = -1);

// The text of runToolReporting alone.
QString runTool(const QString &program, const QStringList &arguments);

} // namespace kest
