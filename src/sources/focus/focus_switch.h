#pragma once

#include "platform/shortcuts_tool.h"
#include "sources/focus/focus_modes_reader.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QTemporaryDir;

namespace kest {

// The shortcut that turns a mode on or off: "대시보드 집중 켜기 - 업무".
QString focusShortcutName(bool on, const QString &modeName);

// Reads the focus modes and switches them by running shortcuts of the user-automation tool.
// When the shortcut is not installed yet, it is generated, signed and opened for import, the
// user is told by a notification to add it, and the switch waits up to a minute for it to
// appear. One prompt per shortcut name in any 120 s.
//
// One object per process; the prompt table lives as long as it does.
class FocusSwitch : public std::enable_shared_from_this<FocusSwitch> {
public:
    using Task = std::function<void()>;
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Environment {
        QString databaseDir; // the focus database folder; empty where the platform has none
        std::shared_ptr<ShortcutsTool> tool;
        QString tempDir; // where each generation makes its private folder
        std::function<TimePoint()> now = [] { return std::chrono::steady_clock::now(); };
        std::function<void(std::chrono::milliseconds)> sleep;
        std::function<void(Task)> runInBackground; // may block for a minute
        std::function<void(Task)> runOnMain;
    };

    // Fills in what the environment leaves out: the system's temporary folder, a real sleep,
    // the shared thread pool, and queued calls to the application's main thread.
    static std::shared_ptr<FocusSwitch> create(Environment environment);

    FocusReading modes() const;
    // Turns the mode with this identifier on, or the active mode off when none is given;
    // returns at once. An identifier that is not listed does nothing.
    void setFocus(const std::optional<QString> &modeId);

    // The background part of a switch; blocks while it polls.
    void runFocusShortcut(const QString &name, const FocusMode &mode, bool on);

    static constexpr std::chrono::seconds kPromptInterval{120};
    static constexpr int kPolls = 30;
    static constexpr std::chrono::seconds kPollGap{2};

private:
    explicit FocusSwitch(Environment environment);

    QSet<QString> installedShortcutNames();
    bool shouldPromptImport(const QString &name, TimePoint now);
    // The private folder holding the files, kept alive until the open has happened and the
    // poll has ended; null when nothing could be made.
    std::shared_ptr<QTemporaryDir> makeFocusShortcut(const QString &name, const FocusMode &mode, bool on);

    Environment m_env;
    std::mutex m_promptLock;
    QHash<QString, TimePoint> m_promptTimes; // only grows
};

} // namespace kest
