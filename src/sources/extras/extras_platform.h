#pragma once

#include "platform/day_key.h"
#include "platform/tool_runner.h"
#include "protocol/json/date.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace kest {

class BackupReader;
class Clipboard;
class IdleClock;
class Preferences;
class Workspace;

// What the extras source reads and acts on, chosen at construction: the Linux services for
// the helper (linux_extras_platform.h), fakes in tests.
struct ExtrasPlatform {
    std::shared_ptr<Preferences> preferences;
    // The frontmost application, the application of a process, installed names.
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<IdleClock> idle;
    std::shared_ptr<BackupReader> backup;
    // Asks a process to end (main thread).
    std::function<void(qint32 pid)> terminate;
    // Runs a command-line tool; blocking, called on the extras worker only.
    std::function<ToolOutput(const QString &program, const QStringList &arguments)> runTool = runToolReporting;
    // The process listing: program and arguments, printing "pid pcpu rss comm" lines, busiest
    // first, with a "." decimal point.
    QStringList processCommand;
    // One echo request bounded to 2 s: program and arguments, the target appended.
    QStringList pingCommand;
    // The host pinged by the network check; empty switches the ping off.
    QString pingTarget;
    // The echo service that answers with the caller's public address; empty: never asked.
    QUrl publicAddressURL;
    // The recent-files query, started while "recent" is wanted.
    std::function<void()> startRecentQuery = [] {};
    std::function<void()> stopRecentQuery = [] {};
    std::function<Date()> clock = &Date::now;
    DayKeyFormatter dayKeys;
};

} // namespace kest
