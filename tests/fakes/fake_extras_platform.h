/*
 * Gathers fakes for the services the extras source needs and hands them over as one platform
 * object. A test keeps the struct, calls platform() for the source, and goes on steering it
 * through the shared pointers: tool answers, icons and the time can all change after the handover.
 * Tool runs may come from a worker thread, so their table and log sit behind a mutex and are
 * reached through setToolOutput and toolRuns.
 */
#pragma once

#include "fakes/fake_accessibility_tree.h"
#include "fakes/fake_file_platform.h"
#include "fakes/fake_preferences.h"
#include "fakes/fake_process_table.h"
#include "fakes/fake_recent_files_query.h"
#include "fakes/fake_workspace.h"
#include "platform/backup_reader.h"
#include "platform/clipboard.h"
#include "platform/idle_clock.h"
#include "sources/extras/extras_platform.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTimeZone>

#include <memory>

namespace kest {

// A clipboard in memory. Every write and every outside change moves the count once.
class FakeClipboard final : public Clipboard {
public:
    bool available() const override { return followsDesktop; }
    qint64 changeCount() const override { return changes; }
    QStringList types() const override { return kinds.keys(); }
    QByteArray data(const QString &mimeType) const override { return kinds.value(mimeType); }
    std::optional<QString> text() const override { return textValue; }
    QImage image() const override { return imageValue; }
    void clear() override
    {
        kinds.clear();
        textValue.reset();
        imageValue = QImage();
        // Clearing is a change of its own, so clear followed by setText moves the count by two.
        ++changes;
    }
    void setText(const QString &text) override
    {
        // Writing a text does not remove an image or other types already there; only clear does
        // that.
        textValue = text;
        kinds.insert(QStringLiteral("text/plain"), text.toUtf8());
        ++changes;
    }
    void setImage(const QImage &image) override
    {
        imageValue = image;
        // Only the type is listed, with empty bytes; the picture itself is available through
        // image().
        kinds.insert(QStringLiteral("image/png"), {});
        ++changes;
    }

    // Another application's copy.
    void copyFromOutside(std::optional<QString> text, QImage image = {}, QHash<QString, QByteArray> marks = {})
    {
        // An outside copy replaces all content and counts as one change. The marks become the
        // types, and a text adds text/plain over any mark of that name. An image adds no type by
        // itself, so a test that needs image/png listed must pass it as a mark.
        kinds = std::move(marks);
        if (text)
            kinds.insert(QStringLiteral("text/plain"), text->toUtf8());
        textValue = std::move(text);
        imageValue = std::move(image);
        ++changes;
    }

    bool followsDesktop = true;
    qint64 changes = 0;
    QHash<QString, QByteArray> kinds;
    std::optional<QString> textValue;
    QImage imageValue;
};

class FakeIdleClock final : public IdleClock {
public:
    std::optional<double> secondsSinceLastInput() override { return seconds; }
    // Zero means input just now; none stands for a clock that cannot tell.
    std::optional<double> seconds = 0;
};

class FakeBackupReader final : public BackupReader {
public:
    std::optional<QByteArray> preferences() override { return preferencesFile; }
    QByteArray status() override { return statusOutput; }
    std::optional<QByteArray> preferencesFile;
    QByteArray statusOutput;
};

// The extras source's services as fakes: tools answer from a table, time is set by hand
// (UTC day keys), and processes come from a script (the second reading follows at once).
struct FakeExtrasPlatform {
    std::shared_ptr<FakePreferences> preferences = std::make_shared<FakePreferences>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeIdleClock> idle = std::make_shared<FakeIdleClock>();
    std::shared_ptr<FakeBackupReader> backup = std::make_shared<FakeBackupReader>();

    // Shared with the worker thread: guarded.
    struct Tools {
        QMutex mutex;
        // Looked up by program alone, so runs with different arguments get the same answer.
        QHash<QString, ToolOutput> outputs; // by program
        QStringList runs;                    // program and arguments of each run, joined by " "
    };
    std::shared_ptr<Tools> tools = std::make_shared<Tools>();
    std::shared_ptr<FakeProcessTable> processes = std::make_shared<FakeProcessTable>();
    std::shared_ptr<FakeUserFolders> folders = std::make_shared<FakeUserFolders>();
    std::shared_ptr<FakeRecentFilesQuery> recentQuery = std::make_shared<FakeRecentFilesQuery>();
    std::shared_ptr<FakeAccessibilityTree> accessibility = std::make_shared<FakeAccessibilityTree>();
    // Every icon drawn, by path; the icon of a path is its own bytes, none for paths in noIcon.
    struct Icons {
        QStringList drawn;
        QSet<QString> noIcon;
    };
    std::shared_ptr<Icons> icons = std::make_shared<Icons>();
    // Held by pointer so that the clock given to the platform follows later changes; assign
    // through the pointer, since pointing it at a new Date leaves an existing platform on the old
    // one.
    std::shared_ptr<Date> now = std::make_shared<Date>(Date::fromUnix(1'780'000'000)); // 2026-05-28

    void setToolOutput(const QString &program, const QString &text, qint64 pid = 0)
    {
        QMutexLocker lock(&tools->mutex);
        tools->outputs.insert(program, ToolOutput{text, pid});
    }
    QStringList toolRuns() const
    {
        // Returns a copy made under the lock, so the test can read it while a worker adds more
        // runs.
        QMutexLocker lock(&tools->mutex);
        return tools->runs;
    }

    // Each call makes a new platform over the same fakes, so two of them share clipboard, tools
    // and time.
    ExtrasPlatform platform() const
    {
        ExtrasPlatform p;
        p.preferences = preferences;
        p.workspace = workspace;
        p.clipboard = clipboard;
        p.idle = idle;
        p.backup = backup;
        p.processes = processes;
        p.firstProcessGap = std::chrono::milliseconds(1);
        // The lambda captures its own shared pointer, not this struct, so the tools stay alive as
        // long as the platform does.
        p.runTool = [tools = tools](const QString &program, const QStringList &arguments, qint64) {
            QMutexLocker lock(&tools->mutex);
            // Logged as one string: ping with the argument -once becomes "ping -once". A program
            // with no table entry is logged too and gets a default ToolOutput.
            tools->runs.append((QStringList{program} + arguments).join(u' '));
            return tools->outputs.value(program);
        };
        p.pingCommand = {QStringLiteral("ping"), QStringLiteral("-once")};
        p.pingTarget = QStringLiteral("127.0.0.1");
        p.folders = folders;
        p.recentFiles = recentQuery;
        p.accessibility = accessibility;
        p.itemIcon = [icons = icons](const QString &path, const QString &, const QString &kind) {
            // Recorded before the noIcon check, so failed drawings are in the list as well.
            icons->drawn.append(path);
            if (icons->noIcon.contains(path))
                return std::optional<QByteArray>{};
            // The bytes name both inputs: kind "file" and path "/a.txt" give "file:/a.txt", so a
            // test can tell which icon it received.
            return std::optional<QByteArray>((kind + u':' + path).toUtf8());
        };
        p.clock = [t = now] { return *t; };
        // A fixed zone keeps day keys the same on every machine, whatever its local time zone.
        p.dayKeys = DayKeyFormatter(QTimeZone::utc());
        return p;
    }
};

} // namespace kest
