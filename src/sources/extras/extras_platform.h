#pragma once

#include "platform/day_key.h"
#include "platform/tool_runner.h"
#include "protocol/json/date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kest {

class AccessibilityTree;
class BackupReader;
class Clipboard;
class IdleClock;
class Preferences;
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
