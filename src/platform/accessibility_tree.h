#pragma once

#include <QList>
#include <QString>

#include <variant>

namespace kest {

// One element of another application's window tree; 0 is no element.
struct AxElement {
    quint64 id = 0;
    friend bool operator==(AxElement, AxElement) = default;
};

// An attribute as read: a text, a number or a list of elements; anything else, or a failed
// read, is missing (monostate).
using AxValue = std::variant<std::monostate, QString, double, QList<AxElement>>;

// A running application as the accessibility layer sees it.
struct AxApplication {
    QString bundleID;
    qint64 pid = 0;
    QString localizedName; // empty when the application has none
};

// Other applications' windows as the accessibility layer exposes them.
class AccessibilityTree {
public:
    virtual ~AccessibilityTree() = default;

    // Main thread: the running applications, in the order the system lists them.
    virtual QList<AxApplication> runningApplications() = 0;
    // Main thread: whether this process may read other applications' windows.
    virtual bool isTrusted() = 0;
    // Main thread: lets the system ask the user to trust this process.
    virtual void promptForTrust() = 0;

    // Any thread: the element of an application, whose requests each give up after
    // `timeoutSeconds` (an unanswered request reads as missing).
    virtual AxElement application(qint64 pid, double timeoutSeconds) = 0;
    // Any thread.
    virtual AxValue attribute(AxElement element, const QString &name) = 0;
};

} // namespace kest
