/*
 * Feeds fake accessibility trees to the render readers and checks the jobs that come back. Each
 * tree is built bottom-up from attribute maps, registered under a process id with `app`, and then
 * read by the general progress-bar walk, the Final Cut task reader or the scan that joins the two.
 * The later cases build on the earlier ones: text and name parsing first, then single walks with
 * their limits, then the combined scan. The last case goes through the live source, where the
 * running applications and the trust flag decide what is read and when the user is asked.
 */
#include "extras_rig.h"

#include "sources/extras/render_walk.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kest;
using namespace kest::test;

namespace {

using Attrs = FakeAccessibilityTree::Attributes;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

const QString role = QStringLiteral("AXRole");
const QString value = QStringLiteral("AXValue");

// Arguments left at monostate add no attribute at all. That keeps a missing description apart from
// an empty one, which the walk treats differently.
Attrs bar(AxValue v, AxValue min = {}, AxValue max = {}, AxValue description = {}, AxValue title = {})
{
    Attrs a{{role, QStringLiteral("AXProgressIndicator")}, {value, v}};
    if (!std::holds_alternative<std::monostate>(min))
        a.insert("AXMinValue", min);
    if (!std::holds_alternative<std::monostate>(max))
        a.insert("AXMaxValue", max);
    if (!std::holds_alternative<std::monostate>(description))
        a.insert("AXDescription", description);
    if (!std::holds_alternative<std::monostate>(title))
        a.insert("AXTitle", title);
    return a;
}

Attrs staticText(const QString &text)
{
    return {{role, QStringLiteral("AXStaticText")}, {value, text}};
}

// With monostate the window has no AXTitle at all, which is a different case from a title holding
// an empty string.
Attrs titled(AxValue title)
{
    if (std::holds_alternative<std::monostate>(title))
        return {};
    return {{QStringLiteral("AXTitle"), title}};
}

TEST(RenderWalk, ParsePercent)
{
    // The figure is the number directly before the sign, so "1.2.3%" reads as 2.3 and gives 0.023.
    // With two percentages the first one counts, and a no-break space before the sign is accepted
    // like a plain one.
    const QList<std::pair<QString, std::optional<double>>> rows = {
        {"12.5%", 0.125},        {"100 %", 1.0},           {"Exporting 45 %", 0.45},
        {"45\u00A0%", 0.45},     {"no sign 45", std::nullopt}, {"", std::nullopt},
        {"1.2.3%", 0.023},       {"a 7% b 9%", 0.07},
    };
    for (const auto &[text, expected] : rows) {
        SCOPED_TRACE(text.toStdString());
        const std::optional<double> got = parsePercent(text);
        ASSERT_EQ(got.has_value(), expected.has_value());
        if (got)
            EXPECT_DOUBLE_EQ(*got, *expected);
    }
}

TEST(RenderWalk, RenderApplicationsByTableAndPrefix)
{
    // The three answers are independent. FinalCutTrial passes the Final Cut check without being a
    // render application, and the two Adobe entries are render applications without a table name,
    // so their display name has to come from elsewhere.
    struct Row {
        const char *bundleID;
        bool render, finalCut;
        std::optional<QString> tableName;
    };
    const Row rows[] = {
        {"com.apple.FinalCutApp", true, true, "Final Cut Pro"},
        {"com.apple.FinalCut", true, true, "Final Cut Pro"},
        {"com.apple.FinalCutTrial", false, true, std::nullopt},
        {"com.apple.Compressor", true, false, "Compressor"},
        {"com.apple.motionapp", true, false, "Motion"},
        {"com.blackmagic-design.DaVinciResolve", true, false, "DaVinci Resolve"},
        {"com.adobe.PremierePro.24", true, false, std::nullopt},
        {"com.adobe.ame.2024", true, false, std::nullopt},
        {"com.adobe.Photoshop", false, false, std::nullopt},
        {"org.kde.kdenlive", false, false, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bundleID);
        EXPECT_EQ(isRenderApp(row.bundleID), row.render);
        EXPECT_EQ(isFinalCut(row.bundleID), row.finalCut);
        EXPECT_EQ(renderAppName(row.bundleID), row.tableName);
    }
}

TEST(RenderWalk, GeneralWalkFractionsTitlesAndLimits)
{
    struct Row {
        const char *what;
        Attrs bar;
        AxValue windowTitle;
        std::optional<double> progress; // none: no job
        QString title;
    };
    // A missing minimum counts as 0 and a missing maximum as 100, so 42 gives 0.42; with both set,
    // (30 - 20) / (40 - 20) gives 0.5. A bar at either end of its range is no job, nor is one
    // whose figures are text, not finite or span nothing. The title is the description, or the
    // bar's own title if there is no description. An empty description goes straight to the window
    // title, and the application name steps in just when the window title is absent or not a text.
    const Row rows[] = {
        {"42 without min or max", bar(42.0), QString("Export"), 0.42, "Export"},
        {"0 of 100", bar(0.0, {}, 100.0), QString("W"), std::nullopt, ""},
        {"100 of 100", bar(100.0, {}, 100.0), QString("W"), std::nullopt, ""},
        {"min equal to max", bar(5.0, 5.0, 5.0), QString("W"), std::nullopt, ""},
        {"min and max", bar(30.0, 20.0, 40.0), QString("W"), 0.5, "W"},
        {"value as text", bar(QString("50")), QString("W"), std::nullopt, ""},
        {"description first", bar(50.0, {}, {}, QString("Render A"), QString("T")), QString("W"), 0.5, "Render A"},
        {"empty description, title unused", bar(50.0, {}, {}, QString(""), QString("T")), QString("W"), 0.5, "W"},
        {"title without description", bar(50.0, {}, {}, {}, QString("T")), QString("W"), 0.5, "T"},
        {"empty window title", bar(50.0), QString(""), 0.5, ""},
        {"untitled window", bar(50.0), {}, 0.5, "Resolve"},
        {"window title not a text", bar(50.0), 3.0, 0.5, "Resolve"},
        {"not a number", bar(notANumber), QString("W"), std::nullopt, ""},
        {"infinite", bar(infinity), QString("W"), std::nullopt, ""},
        {"infinite maximum", bar(50.0, {}, infinity), QString("W"), std::nullopt, ""},
        {"maximum not a number", bar(50.0, {}, notANumber), QString("W"), std::nullopt, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakeAccessibilityTree tree;
        const AxElement b = tree.add(row.bar);
        // The extra group without a role puts the bar two levels below the window, so the walk has
        // to pass through elements it knows nothing about.
        const AxElement group = tree.add({}, {b});
        tree.app(7, {tree.add(titled(row.windowTitle), {group})});
        const QList<RenderJob> jobs = renderJobs(tree, 7, "Resolve");
        // This has to be an ASSERT, because `first()` below must not run on an empty list.
        ASSERT_EQ(jobs.size(), row.progress ? 1 : 0);
        if (row.progress) {
            EXPECT_DOUBLE_EQ(*jobs.first().progress, *row.progress);
            EXPECT_EQ(jobs.first().title, row.title);
            EXPECT_EQ(jobs.first().app, "Resolve");
            EXPECT_FALSE(jobs.first().status);
        }
        // The walk sets its timeout of 0.5 exactly once, even when it finds no job.
        EXPECT_EQ(tree.timeouts, QList<double>{0.5});
    }
}

TEST(RenderWalk, GeneralWalkKeepsTheFirstFourAndStaysWithinItsBudget)
{
    FakeAccessibilityTree tree;
    QList<AxElement> bars;
    // The values run from 5 to 60, so all twelve bars would qualify and just the limit of four can
    // shorten the list.
    for (int i = 1; i <= 6; ++i) {
        // A bar below a bar is walked too.
        const AxElement inner = tree.add(bar(10.0 * i, {}, {}, QString("in%1").arg(i)));
        bars.append(tree.add(bar(5.0 * i, {}, {}, QString("b%1").arg(i)), {inner}));
    }
    tree.app(1, {tree.add(titled(QString("W")), bars)});
    QStringList titles;
    for (const RenderJob &job : renderJobs(tree, 1, "Motion"))
        titles.append(job.title);
    // A bar comes before the bar inside it, and that one before the next sibling, so the four
    // places go to the first two pairs.
    EXPECT_EQ(titles, (QStringList{"b1", "in1", "b2", "in2"}));

    // Elements down to depth 11 below the window are read; depth 12 is not.
    const auto chain = [&tree](int depth) {
        // The bar is wrapped depth - 1 times, so `chain(11)` puts it eleven levels below the
        // window it is added to.
        AxElement e = tree.add(bar(50.0));
        for (int i = 1; i < depth; ++i)
            e = tree.add({}, {e});
        return e;
    };
    tree.app(2, {tree.add(titled(QString("W")), {chain(11)})});
    tree.app(3, {tree.add(titled(QString("W")), {chain(12)})});
    EXPECT_EQ(renderJobs(tree, 2, "A").size(), 1);
    EXPECT_EQ(renderJobs(tree, 3, "A").size(), 0);

    // The element budget is shared by every window: the 3000th element is not examined.
    QList<AxElement> filler;
    // The 2997 fillers and their window use up 2998 elements. The second window is then the 2999th
    // and its bar the 3000th, one past the last that is read.
    for (int i = 0; i < 2997; ++i)
        filler.append(tree.add({}));
    const AxElement first = tree.add(titled(QString("one")), filler); // elements 1 .. 2998
    const AxElement late = tree.add(titled(QString("two")), {tree.add(bar(50.0))}); // 2999, 3000
    tree.app(4, {first, late});
    EXPECT_TRUE(renderJobs(tree, 4, "A").isEmpty());
    // One filler fewer makes the bar the 2999th element, and the same second window now yields its
    // job.
    filler.removeLast();
    tree.app(5, {tree.add(titled(QString("one")), filler), late});
    EXPECT_EQ(renderJobs(tree, 5, "A").size(), 1);
}

// A Final Cut window with the task list two levels below it.
AxElement finalCutWindow(FakeAccessibilityTree &tree, AxValue title, const QList<AxElement> &rows)
{
    const AxElement list = tree.add({{role, QStringLiteral("AXList")}}, rows);
    // This list stays empty, so a reader that picked it would report no tasks and the row checks
    // would fail.
    const AxElement other = tree.add({{role, QStringLiteral("AXList")}});
    const AxElement scroll = tree.add({{role, QStringLiteral("AXScrollArea")}}, {list});
    // The first child holds no list, so the search must go on to its siblings.
    const AxElement side = tree.add({{role, QStringLiteral("AXGroup")}});
    Attrs attributes = titled(title);
    // The list of a first child's children comes before the later child's own list.
    return tree.add(attributes, {side, scroll, tree.add({}, {other})});
}

TEST(RenderWalk, FinalCutRows)
{
    FakeAccessibilityTree tree;
    // Puts the given elements below an unnamed cell, so texts and bars sit two levels under the
    // list's row element.
    const auto row = [&tree](const QList<Attrs> &children) {
        QList<AxElement> elements;
        for (const Attrs &a : children)
            elements.append(tree.add(a));
        return tree.add({{role, QStringLiteral("AXRow")}}, {tree.add({}, elements)});
    };
    // The first non-empty text is the title and the next one the status. A bar's fraction is
    // preferred over a percentage in the status: Clip C gives 30 / 60 = 0.5. With several bars the
    // last one decides: Clip E takes 80 / 200 = 0.4 over 0.2, and Clip J ends with none although
    // its first bar gives 0.5. Clips D and H have no usable bar and fall back to their text. Clip
    // K's division overflows, as does the 400-digit percentage of Clip L.
    const QList<AxElement> rows = {
        row({staticText("Clip A"), staticText("Rendering 45 %")}),
        row({staticText("Clip B")}),
        row({staticText("Clip C"), bar(30.0, {}, 60.0), staticText("busy")}),
        row({staticText("Clip D"), bar(30.0, {}, 0.0), staticText("12.5%")}),
        row({staticText("Clip E"), bar(20.0), bar(80.0, {}, 200.0), staticText("two bars")}),
        row({bar(50.0)}),
        row({staticText(""), staticText("Clip G")}),
        // Figures that make no finite fraction give none, as a maximum of 0 does.
        row({staticText("Clip H"), bar(infinity), staticText("70%")}),
        row({staticText("Clip I"), bar(notANumber, {}, 100.0)}),
        row({staticText("Clip J"), bar(30.0, {}, 60.0), bar(infinity, {}, 100.0), staticText("busy")}),
        row({staticText("Clip K"), bar(1e308, {}, 1e-308)}),
        row({staticText("Clip L"), bar(-infinity), staticText(QString(400, u'9') + "%")}),
    };
    // An untitled window and one with another title come first, so the reader has to go past both
    // to reach the task window.
    tree.app(9, {tree.add(titled({})), tree.add(titled(QString("Library"))),
                 finalCutWindow(tree, QString("Background Tasks"), rows)});

    const QList<RenderJob> tasks = finalCutTasks(tree, 9);
    struct Expected {
        QString title, status;
        std::optional<double> progress;
    };
    // Eleven entries for twelve rows: the row holding nothing but a bar has no text to serve as
    // title and is dropped.
    const QList<Expected> expected = {
        {"Clip A", "Rendering 45 %", 0.45}, {"Clip B", "", std::nullopt}, {"Clip C", "busy", 0.5},
        {"Clip D", "12.5%", 0.125},         {"Clip E", "two bars", 0.4},  {"Clip G", "", std::nullopt},
        {"Clip H", "70%", 0.7},             {"Clip I", "", std::nullopt}, {"Clip J", "busy", std::nullopt},
        {"Clip K", "", std::nullopt},       {"Clip L", QString(400, u'9') + "%", std::nullopt},
    };
    // The loop indexes both lists, so a difference in length has to stop the test here.
    ASSERT_EQ(tasks.size(), expected.size());
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        SCOPED_TRACE(expected[i].title.toStdString());
        EXPECT_EQ(tasks[i].app, "Final Cut Pro");
        EXPECT_EQ(tasks[i].title, expected[i].title);
        EXPECT_EQ(tasks[i].status, expected[i].status);
        ASSERT_EQ(tasks[i].progress.has_value(), expected[i].progress.has_value());
        if (tasks[i].progress)
            EXPECT_DOUBLE_EQ(*tasks[i].progress, *expected[i].progress);
    }

    // Rows read four levels deep: a text five levels down is not seen.
    AxElement deep = tree.add(staticText("too deep"));
    // Counting the outermost wrapper, which stands in for the row, as level one, these four
    // wrappers put the text on level five.
    for (int i = 0; i < 4; ++i)
        deep = tree.add({}, {deep});
    // The task window is recognized by its Korean title as well. The readable row beside the deep
    // one shows that the list was found and that depth alone hid the other text.
    tree.app(10, {finalCutWindow(tree, QString("백그라운드 작업"), {deep, row({staticText("ok")})})});
    const QList<RenderJob> shallow = finalCutTasks(tree, 10);
    ASSERT_EQ(shallow.size(), 1);
    EXPECT_EQ(shallow.first().title, "ok");

    // No task window: an empty list.
    tree.app(11, {tree.add(titled(QString("Project")))});
    EXPECT_TRUE(finalCutTasks(tree, 11).isEmpty());
}

TEST(RenderWalk, ScanListsTheGeneralJobsThenTheFinalCutRowsWithProgress)
{
    FakeAccessibilityTree tree;
    const AxElement withPercent =
        tree.add({}, {tree.add(staticText("Clip A")), tree.add(staticText("Rendering 45 %"))});
    const AxElement withoutProgress = tree.add({}, {tree.add(staticText("Clip B"))});
    tree.app(1, {finalCutWindow(tree, QString("Background Tasks"), {withPercent, withoutProgress})});
    tree.app(2, {tree.add(titled(QString("Queue")), {tree.add(bar(25.0))})});

    // Process 1 is the Final Cut to read and process 2 a general target. The task list keeps both
    // rows, while the joined list takes just the row with progress and puts it after the general
    // job.
    const RenderScan scan = scanRenders(tree, 1, {RenderTarget{2, "Compressor"}});
    ASSERT_TRUE(scan.fcpTasks);
    EXPECT_EQ(scan.fcpTasks->size(), 2);
    ASSERT_EQ(scan.renders.size(), 2);
    EXPECT_EQ(scan.renders[0].app, "Compressor");
    EXPECT_EQ(scan.renders[1].title, "Clip A");

    // Without a Final Cut process the task list is unset, not empty, so a reader of the result can
    // tell "not running" from "no tasks".
    const RenderScan none = scanRenders(tree, std::nullopt, {});
    EXPECT_FALSE(none.fcpTasks);
    EXPECT_TRUE(none.renders.isEmpty());
}

TEST(RenderChoice, ApplicationsTrustAndTheFirstFinalCut)
{
    ExtrasRig rig;
    FakeAccessibilityTree &tree = *rig.fakes.accessibility;
    rig.source->wanted = {"renders"};

    // Nothing to read: empty renders, no task list, whether trusted or not, no question.
    tree.trusted = false;
    // Planting a job and an empty task list first makes the clearing visible; without them the
    // checks below would pass even if the tick did nothing.
    rig.source->applyRenders({RenderJob{"x", "y", 0.5, std::nullopt}}, QList<RenderJob>{});
    tree.running = {{"org.gnome.Nautilus", 5, "Files"}};
    rig.source->fastTick();
    EXPECT_TRUE(rig.source->extras().renders.isEmpty());
    EXPECT_FALSE(rig.source->extras().fcpTasks);
    EXPECT_EQ(tree.prompts, 0);

    // Untrusted with a render application: asked once over three ticks, lists kept.
    tree.running.append({"com.adobe.PremierePro.24", 6, "Premiere Pro 2024"});
    // The lists are planted again because the previous tick cleared them. This time they must
    // survive, since a render application is running but may not be read.
    rig.source->applyRenders({RenderJob{"x", "y", 0.5, std::nullopt}}, QList<RenderJob>{});
    for (int i = 0; i < 3; ++i)
        rig.source->fastTick();
    EXPECT_EQ(tree.prompts, 1);
    EXPECT_TRUE(rig.source->askedAX());
    EXPECT_EQ(rig.source->extras().renders.size(), 1);
    EXPECT_TRUE(rig.source->extras().fcpTasks);

    // Trusted: prefix-named applications by their own name; a second Final Cut is read by neither.
    tree.trusted = true;
    // Premiere's window title is empty, but the bar's description comes first and gives "Seq 1".
    tree.app(6, {tree.add(titled(QString("")), {tree.add(bar(50.0, {}, {}, QString("Seq 1")))})});
    // Neither Final Cut row carries a percentage, so neither can show up among the renders. The
    // texts "First" and "Second" tell which of the two processes the task list came from.
    tree.app(7, {finalCutWindow(tree, QString("Background Tasks"), {tree.add({}, {tree.add(staticText("First"))})})});
    tree.app(8, {finalCutWindow(tree, QString("Background Tasks"), {tree.add({}, {tree.add(staticText("Second"))})})});
    tree.app(9, {tree.add(titled(QString("Resolve")), {tree.add(bar(10.0))})});
    // The order matters here: process 7 is the first Final Cut listed and is the one read,
    // although process 8 carries the other Final Cut identifier.
    tree.running = {{"com.apple.FinalCut", 7, "Final Cut"},
                    {"com.adobe.PremierePro.24", 6, "Premiere Pro 2024"},
                    {"com.apple.FinalCutApp", 8, "Final Cut 2"},
                    {"com.blackmagic-design.DaVinciResolve", 9, "Resolve localized"}};
    rig.source->fastTick();
    // The scan's result may arrive after the tick has returned. The kept list has one entry, so a
    // size of two can be reached by the new result alone.
    ASSERT_TRUE(waitUntil([&] { return rig.source->extras().renders.size() == 2; }));
    EXPECT_EQ(rig.source->extras().renders[0].app, "Premiere Pro 2024");
    EXPECT_EQ(rig.source->extras().renders[0].title, "Seq 1");
    // The table name wins over "Resolve localized", the name the running application gives.
    // Premiere has no table name, so its own name was used above.
    EXPECT_EQ(rig.source->extras().renders[1].app, "DaVinci Resolve");
    ASSERT_TRUE(rig.source->extras().fcpTasks);
    ASSERT_EQ(rig.source->extras().fcpTasks->size(), 1);
    EXPECT_EQ(rig.source->extras().fcpTasks->first().title, "First");
    EXPECT_EQ(tree.prompts, 1);

    // Not wanted: nothing is looked at.
    rig.source->wanted = {};
    // With no application running, a tick that still looked would clear the renders, as the first
    // part of this test shows. The two old entries staying proves that it did not.
    tree.running.clear();
    rig.source->fastTick();
    EXPECT_EQ(rig.source->extras().renders.size(), 2);
}

} // namespace
