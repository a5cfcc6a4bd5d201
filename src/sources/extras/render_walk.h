#pragma once

#include "platform/accessibility_tree.h"
#include "protocol/model/extras_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// The video applications whose renders the extras panel follows: the display name of a
// known identifier, or none.
std::optional<QString> renderAppName(const QString &bundleID);
// A known identifier, or one of the families named by prefix (their versions differ).
bool isRenderApp(const QString &bundleID);
// Final Cut Pro has a task window of its own, read by finalCutTasks.
bool isFinalCut(const QString &bundleID);

// The first percentage in a text as a fraction ("12.5%" → 0.125), none without one.
std::optional<double> parsePercent(const QString &text);

// The walks below read only the tree; they run on the extras worker.

// "AXChildren" as a list, empty when missing; the children of every element, one level.
QList<AxElement> axChildren(AccessibilityTree &tree, AxElement element);
QList<AxElement> axChildrenOfAll(AccessibilityTree &tree, const QList<AxElement> &elements);

// One row of the task list, four levels deep: its texts in walk order, and the progress
// of its last bar.
void collectTaskRow(AccessibilityTree &tree, AxElement element, int depth, QStringList &texts,
                    std::optional<double> &progress);
// The bars below one element that show work under way, up to 12 levels and a shared budget
// of elements.
void collectProgressJobs(AccessibilityTree &tree, AxElement element, int depth, const QString &fallbackTitle,
                         int &visited, QList<RenderJob> &jobs, const QString &appName);

// The rows of Final Cut Pro's background-tasks window; none without that window.
QList<RenderJob> finalCutTasks(AccessibilityTree &tree, qint64 pid);
// At most 4 bars under way in an application's windows.
QList<RenderJob> renderJobs(AccessibilityTree &tree, qint64 pid, const QString &appName);

// One application read by the general walk.
struct RenderTarget {
    qint64 pid = 0;
    QString name;
};

// What one scan found: the general jobs followed by the Final Cut rows that show a progress,
// and the Final Cut rows (none when Final Cut Pro is not running).
struct RenderScan {
    QList<RenderJob> renders;
    std::optional<QList<RenderJob>> fcpTasks;
};
RenderScan scanRenders(AccessibilityTree &tree, std::optional<qint64> finalCutPid, const QList<RenderTarget> &others);

} // namespace kest
