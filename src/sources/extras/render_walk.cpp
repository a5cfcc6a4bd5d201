/*
 * Finds render progress by walking the accessibility trees of running applications. scanRenders
 * drives it: Final Cut Pro goes through finalCutTasks, which locates one task list and reads it
 * row by row, while other applications go through renderJobs, which searches their windows for
 * progress bars. Both start from an application element with a request timeout and read attributes
 * whose type is checked before use, so a missing or unexpected attribute leads to a default, a
 * skipped element or an empty list.
 */
#include "sources/extras/render_walk.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace kest {

namespace {

// Each request to another application gives up after this long.
constexpr double axTimeoutSeconds = 0.5;
// Compared with ">", so depths 0 to 3 are read, while walkDepthLimit is compared with ">=" and
// admits depths 0 to 11.
constexpr int taskRowDepth = 3;
constexpr int walkElementBudget = 3000;
constexpr int walkDepthLimit = 12;
constexpr int jobsPerApp = 4;

const QString finalCutName = QStringLiteral("Final Cut Pro");

// The pointer leads into the value passed in, so callers keep that value in a named local for as
// long as they use the text. Null means the attribute holds another type. numberOf works the same
// way.
const QString *textOf(const AxValue &value)
{
    return std::get_if<QString>(&value);
}

const double *numberOf(const AxValue &value)
{
    return std::get_if<double>(&value);
}

bool hasRole(AccessibilityTree &tree, AxElement element, QStringView role)
{
    const AxValue value = tree.attribute(element, QStringLiteral("AXRole"));
    const QString *text = textOf(value);
    return text && *text == role;
}

bool isTaskWindow(AccessibilityTree &tree, AxElement window)
{
    const AxValue value = tree.attribute(window, QStringLiteral("AXTitle"));
    const QString *title = textOf(value);
    if (!title)
        return false;
    // Translated once, at the first call, and kept for the rest of the run; a translator installed
    // later does not change it.
    static const QString localizedBackground = QCoreApplication::translate("Renders", "백그라운드");
    return *title == QStringLiteral("Background Tasks") || title->contains(localizedBackground);
}

} // namespace

std::optional<QString> renderAppName(const QString &bundleID)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("com.apple.FinalCutApp"), finalCutName},
        {QStringLiteral("com.apple.FinalCut"), finalCutName},
        {QStringLiteral("com.apple.Compressor"), QStringLiteral("Compressor")},
        {QStringLiteral("com.apple.motionapp"), QStringLiteral("Motion")},
        {QStringLiteral("com.blackmagic-design.DaVinciResolve"), QStringLiteral("DaVinci Resolve")},
    };
    const auto found = names.constFind(bundleID);
    if (found == names.cend())
        return std::nullopt;
    return *found;
}

bool isRenderApp(const QString &bundleID)
{
    return renderAppName(bundleID) || bundleID.startsWith(QStringLiteral("com.adobe.PremierePro"))
        || bundleID.startsWith(QStringLiteral("com.adobe.ame"));
}

bool isFinalCut(const QString &bundleID)
{
    // The prefix covers both Final Cut identifiers in the table above, since one begins with the
    // other.
    return bundleID.startsWith(QStringLiteral("com.apple.FinalCut"));
}

// Takes the first match only, so "45 % of 90 %" gives 0.45. The value is not limited to 1: "150%"
// gives 1.5.
std::optional<double> parsePercent(const QString &text)
{
    // Unicode \s also takes the no-break space some languages put before the sign.
    static const QRegularExpression percent(QStringLiteral("\\d+(\\.\\d+)?\\s*%"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = percent.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString number;
    // Keeps only ASCII digits and the point, dropping the spaces and the sign. The pattern's \d
    // also matches digits of other scripts; a match made of those alone leaves an empty text,
    // which fails to convert.
    for (const QChar c : match.capturedView())
        if ((c >= u'0' && c <= u'9') || c == u'.')
            number.append(c);
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value / 100;
}

QList<AxElement> axChildren(AccessibilityTree &tree, AxElement element)
{
    const AxValue value = tree.attribute(element, QStringLiteral("AXChildren"));
    if (const auto *children = std::get_if<QList<AxElement>>(&value))
        return *children;
    return {};
}

QList<AxElement> axChildrenOfAll(AccessibilityTree &tree, const QList<AxElement> &elements)
{
    QList<AxElement> all;
    for (AxElement element : elements)
        all += axChildren(tree, element);
    return all;
}

// Visits an element before its children, so texts keep their order in the tree. The caller passes
// in both results empty and each level adds to them; a later bar replaces the progress of an
// earlier one, unless its AXValue is not a number.
void collectTaskRow(AccessibilityTree &tree, AxElement element, int depth, QStringList &texts,
                    std::optional<double> &progress)
{
    if (depth > taskRowDepth)
        return;
    const AxValue roleValue = tree.attribute(element, QStringLiteral("AXRole"));
    const QString role = textOf(roleValue) ? *textOf(roleValue) : QString();
    if (role == u"AXStaticText") {
        const AxValue value = tree.attribute(element, QStringLiteral("AXValue"));
        if (const QString *text = textOf(value); text && !text->isEmpty())
            texts.append(*text);
    } else if (role == u"AXProgressIndicator") {
        const AxValue value = tree.attribute(element, QStringLiteral("AXValue"));
        if (const double *v = numberOf(value)) {
            const AxValue maxValue = tree.attribute(element, QStringLiteral("AXMaxValue"));
            std::optional<double> fraction;
            if (const double *m = numberOf(maxValue)) {
                if (*m > 0)
                    fraction = *v / *m;
            } else {
                // Without a numeric AXMaxValue the bar is taken to run to 100, so a value of 42
                // gives 0.42.
                fraction = *v / 100;
            }
            // A bar without a usable maximum shows none, even after an earlier bar; so does one
            // whose figures make no finite number.
            progress = fraction && std::isfinite(*fraction) ? fraction : std::nullopt;
        }
    }
    for (AxElement child : axChildren(tree, element))
        collectTaskRow(tree, child, depth + 1, texts, progress);
}

void collectProgressJobs(AccessibilityTree &tree, AxElement element, int depth, const QString &fallbackTitle,
                         int &visited, QList<RenderJob> &jobs, const QString &appName)
{
    // Counted before the limits are tested, so the count keeps rising once the budget is spent and
    // each remaining sibling returns at once without a request to the application.
    ++visited;
    if (visited >= walkElementBudget || depth >= walkDepthLimit)
        return;
    if (hasRole(tree, element, u"AXProgressIndicator")) {
        const AxValue value = tree.attribute(element, QStringLiteral("AXValue"));
        if (const double *v = numberOf(value)) {
            const AxValue minValue = tree.attribute(element, QStringLiteral("AXMinValue"));
            const AxValue maxValue = tree.attribute(element, QStringLiteral("AXMaxValue"));
            const double low = numberOf(minValue) ? *numberOf(minValue) : 0;
            const double high = numberOf(maxValue) ? *numberOf(maxValue) : 100;
            const double fraction = high > low ? (*v - low) / (high - low) : 0;
            // Bars at either end of their range are left out as not started or already finished.
            // With a range of 0 to 200, a value of 50 gives 0.25 and is listed, while 200 gives 1
            // and is not. A NaN fails these comparisons too.
            if (high > low && fraction > 0.001 && fraction < 0.999) {
                const AxValue description = tree.attribute(element, QStringLiteral("AXDescription"));
                QString title;
                // AXTitle is asked for only when the description is not text. If the chosen text
                // is empty, the job takes the fallback title.
                if (const QString *text = textOf(description)) {
                    title = *text;
                } else {
                    const AxValue titleValue = tree.attribute(element, QStringLiteral("AXTitle"));
                    if (const QString *text = textOf(titleValue))
                        title = *text;
                }
                jobs.append(RenderJob{appName, title.isEmpty() ? fallbackTitle : title, fraction, std::nullopt});
            }
        }
    }
    for (AxElement child : axChildren(tree, element))
        collectProgressJobs(tree, child, depth + 1, fallbackTitle, visited, jobs, appName);
}

QList<RenderJob> finalCutTasks(AccessibilityTree &tree, qint64 pid)
{
    const AxElement app = tree.application(pid, axTimeoutSeconds);
    const AxValue windowsValue = tree.attribute(app, QStringLiteral("AXWindows"));
    const auto *windows = std::get_if<QList<AxElement>>(&windowsValue);
    if (!windows)
        return {};
    const auto window = std::find_if(windows->cbegin(), windows->cend(),
                                     [&tree](AxElement w) { return isTaskWindow(tree, w); });
    if (window == windows->cend())
        return {};
    // The list is expected exactly two levels below the window; an AXList at another depth is not
    // found.
    const QList<AxElement> grandchildren = axChildrenOfAll(tree, axChildren(tree, *window));
    const auto list = std::find_if(grandchildren.cbegin(), grandchildren.cend(),
                                   [&tree](AxElement e) { return hasRole(tree, e, u"AXList"); });
    if (list == grandchildren.cend())
        return {};

    QList<RenderJob> tasks;
    for (AxElement row : axChildren(tree, *list)) {
        QStringList texts;
        std::optional<double> progress;
        collectTaskRow(tree, row, 0, texts, progress);
        if (texts.isEmpty())
            continue;
        const QString status = texts.size() > 1 ? texts.last() : QString();
        // The first text is the title and the last one the status. A row with the texts "Export"
        // and "45%" but no usable bar gets 0.45 from its status; a row with a single text has an
        // empty status, which yields no progress.
        tasks.append(RenderJob{finalCutName, texts.first(), progress ? progress : parsePercent(status), status});
    }
    return tasks;
}

QList<RenderJob> renderJobs(AccessibilityTree &tree, qint64 pid, const QString &appName)
{
    const AxElement app = tree.application(pid, axTimeoutSeconds);
    // One count for all windows of the application, so a large first window can use up the budget
    // of those after it. The next application starts again from 0.
    int visited = 0;
    QList<RenderJob> jobs;
    const AxValue windowsValue = tree.attribute(app, QStringLiteral("AXWindows"));
    if (const auto *windows = std::get_if<QList<AxElement>>(&windowsValue)) {
        for (AxElement window : *windows) {
            const AxValue titleValue = tree.attribute(window, QStringLiteral("AXTitle"));
            const QString fallback = textOf(titleValue) ? *textOf(titleValue) : appName;
            collectProgressJobs(tree, window, 0, fallback, visited, jobs, appName);
        }
    }
    // The walk does not stop at four jobs; the list is cut afterwards, keeping the first ones in
    // window and tree order.
    if (jobs.size() > jobsPerApp)
        jobs.resize(jobsPerApp);
    return jobs;
}

RenderScan scanRenders(AccessibilityTree &tree, std::optional<qint64> finalCutPid, const QList<RenderTarget> &others)
{
    RenderScan scan;
    // Left unset without a process id, which differs from an empty list: that means Final Cut Pro
    // was asked but no task rows were found.
    if (finalCutPid)
        scan.fcpTasks = finalCutTasks(tree, *finalCutPid);
    for (const RenderTarget &target : others)
        scan.renders += renderJobs(tree, target.pid, target.name);
    // Rows without a progress stay in fcpTasks only. The copies go last, after the jobs of the
    // other applications, and the limit of four per application does not apply to them.
    if (scan.fcpTasks)
        for (const RenderJob &task : *scan.fcpTasks)
            if (task.progress)
                scan.renders.append(task);
    return scan;
}

} // namespace kest
