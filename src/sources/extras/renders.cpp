#include "sources/extras/extras_source.h"

#include "platform/accessibility_tree.h"
#include "sources/extras/render_walk.h"

// Render progress: the applications are chosen on the main thread, their windows are read
// on the worker.

namespace kest {

void ExtrasSource::checkRenders()
{
    AccessibilityTree *tree = platform_.accessibility.get();
    QList<AxApplication> apps = tree ? tree->runningApplications() : QList<AxApplication>{};
    apps.removeIf([](const AxApplication &app) { return !isRenderApp(app.bundleID); });
    if (apps.isEmpty()) {
        extras_.renders.clear();
        extras_.fcpTasks.reset();
        return;
    }
    if (!tree->isTrusted()) {
        // The system's question comes once per run; the lists keep what they showed.
        if (!askedAX_) {
            askedAX_ = true;
            tree->promptForTrust();
        }
        return;
    }
    std::optional<qint64> finalCut;
    QList<RenderTarget> others;
    for (const AxApplication &app : apps) {
        if (isFinalCut(app.bundleID)) {
            // A second copy of Final Cut Pro is read by neither reader.
            if (!finalCut)
                finalCut = app.pid;
            continue;
        }
        others.append(RenderTarget{app.pid, renderAppName(app.bundleID).value_or(app.localizedName)});
    }
    onWork([this, tree = platform_.accessibility, finalCut, others] {
        RenderScan scan = scanRenders(*tree, finalCut, others);
        onMain([this, scan = std::move(scan)]() mutable {
            applyRenders(std::move(scan.renders), std::move(scan.fcpTasks));
        });
    });
}

void ExtrasSource::applyRenders(QList<RenderJob> renders, std::optional<QList<RenderJob>> fcpTasks)
{
    extras_.renders = std::move(renders);
    extras_.fcpTasks = std::move(fcpTasks);
}

} // namespace kest
