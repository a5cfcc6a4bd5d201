#pragma once

#include "platform/accessibility_tree.h"

#include <QHash>
#include <QMutex>

namespace kest {

// Window trees in memory. Each element is a table of attributes; an application's element
// is made by `app(pid)`. Building happens before the reads; reads may come from any thread.
class FakeAccessibilityTree final : public AccessibilityTree {
public:
    using Attributes = QHash<QString, AxValue>;

    QList<AxApplication> runningApplications() override { return running; }
    bool isTrusted() override { return trusted; }
    void promptForTrust() override { ++prompts; }
    AxElement application(qint64 pid, double timeoutSeconds) override
    {
        QMutexLocker lock(&mutex);
        timeouts.append(timeoutSeconds);
        return apps.value(pid);
    }
    AxValue attribute(AxElement element, const QString &name) override
    {
        QMutexLocker lock(&mutex);
        return elements.value(element.id).value(name);
    }

    // A new element with these attributes and children.
    AxElement add(Attributes attributes, const QList<AxElement> &children = {})
    {
        QMutexLocker lock(&mutex);
        const AxElement element{quint64(elements.size() + 1)};
        if (!children.isEmpty())
            attributes.insert(QStringLiteral("AXChildren"), children);
        elements.insert(element.id, std::move(attributes));
        return element;
    }
    // The application element of a process, listing these windows.
    void app(qint64 pid, const QList<AxElement> &windows)
    {
        const AxElement element = add({{QStringLiteral("AXWindows"), windows}});
        QMutexLocker lock(&mutex);
        apps.insert(pid, element);
    }

    QList<AxApplication> running;
    bool trusted = true;
    int prompts = 0;
    QMutex mutex;
    QHash<quint64, Attributes> elements;
    QHash<qint64, AxElement> apps;
    QList<double> timeouts;
};

} // namespace kest
