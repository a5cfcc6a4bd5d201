#pragma once

#include "platform/day_key.h"
#include "platform/tool_runner.h"
#include "protocol/json/date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kest {

class AccessibilityTree;
class BackupReader;
class Clipboard;
class IdleClock;
class Preferences;
class ProcessTable;
class RecentFilesQuery;
class UserFolders;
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
    // The processes and what each has used, read on the extras worker; quitting one (main
    // thread).
    std::shared_ptr<ProcessTable> processes;
    // The first list after a while without one compares two readings this far apart.
    std::chrono::milliseconds firstProcessGap{1000};
    // Runs a command-line tool, killed after the time limit (ms); blocking, called on the
    // extras worker only.
    std::function<ToolOutput(const QString &program, const QStringList &arguments, qint64 timeLimitMs)> runTool =
        runToolReporting;
    // One echo request bounded to 2 s: program and arguments, the target appended.
    QStringList pingCommand;
    // A check still running after this long (name resolution may hang) counts as failed.
    std::chrono::milliseconds pingTimeLimit{8000};
    // The host pinged by the network check; empty switches the ping off.
    QString pingTarget;
    // The echo service that answers with the caller's public address; empty: never asked.
    QUrl publicAddressURL;
    // An echo request with nothing received for this long is given up (no answer).
    std::chrono::milliseconds publicAddressTimeLimit{15000};
    // The user's Downloads folder (called on the extras worker); the server hands it its own.
    std::shared_ptr<UserFolders> folders;
    // The icon (PNG) of a listed file or folder; the server draws it as its file lists do.
    // Main thread.
    std::function<std::optional<QByteArray>(const QString &path, const QString &name, const QString &kind)> itemIcon =
        [](const QString &, const QString &, const QString &) { return std::optional<QByteArray>{}; };
    // The recently used files, gathered while "recent" is wanted.
    std::shared_ptr<RecentFilesQuery> recentFiles;
    // Other applications' windows, read for the progress of their renders.
    std::shared_ptr<AccessibilityTree> accessibility;
    std::function<Date()> clock = &Date::now;
    DayKeyFormatter dayKeys;
};

} // namespace kest
