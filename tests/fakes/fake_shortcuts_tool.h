#pragma once

#include "platform/shortcuts_tool.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <functional>
#include <mutex>

namespace kest {

// A shortcuts tool in memory. "list" answers `installed` (after `onList` ran, so a test can
// make a shortcut appear at the n-th poll); "sign" copies the input file to the output, as
// the real tool would write a signed file, unless `signFails`. Callable from any thread.
class FakeShortcutsTool final : public ShortcutsTool {
public:
    struct Notification {
        QString title, body, requestId;
    };

    std::optional<QString> run(const QStringList &arguments) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.append(arguments);
        const QString verb = arguments.value(0);
        if (verb == QLatin1String("list")) {
            ++lists;
            if (onList)
                onList(lists, installed);
            return installed.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        if (verb == QLatin1String("sign")) {
            if (signFails)
                return std::nullopt;
            QFile::copy(arguments.value(4), arguments.value(6));
            return QString();
        }
        if (verb == QLatin1String("run"))
            return QString();
        return std::nullopt;
    }
    void openForImport(const QString &file) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        opened.append(file);
        if (onOpen)
            onOpen(file);
    }
    void notify(const QString &title, const QString &body, const QString &requestId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        notifications.append({title, body, requestId});
    }

    QStringList callsOf(const QString &verb)
    {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList found;
        for (const QStringList &call : std::as_const(calls))
            if (call.value(0) == verb)
                found.append(call.join(QLatin1Char(' ')));
        return found;
    }

    std::mutex mutex;
    QStringList installed;
    std::function<void(int listCount, QStringList &installed)> onList;
    std::function<void(const QString &file)> onOpen;
    bool signFails = false;
    int lists = 0;
    QList<QStringList> calls;
    QStringList opened;
    QList<Notification> notifications;
};

} // namespace kest
