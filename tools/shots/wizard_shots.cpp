// Renders every page of the first-run wizard and both states of the bookmark guide
// to PNG files, for a look at them: wizard_shots [--wizard] [--guide] [--out <folder>].

#include "app/guide/permission_guide.h"
#include "app/setup/setup_model.h"
#include "app/setup/setup_view.h"
#include "app/widgets/page_slider.h"
#include "fakes/fake_bookmark_access.h"
#include "fakes/fake_permission_gates.h"
#include "fakes/fake_waits.h"
#include "server/server.h"
#include "server/server_fixture.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>

#include <cstdio>

namespace kest {
namespace {

using namespace std::chrono_literals;

// Declaration order matters: the server is built from `platform`, and `workers` is destroyed
// first, waiting for its running tasks while the server, gates and waits still exist. A view made
// from env() must be destroyed before its Scene, so callers declare the view second.
struct Scene {
    test::FakeServerPlatform platform;
    Server server{platform.platform()};
    std::shared_ptr<FakePermissionGates> gates = std::make_shared<FakePermissionGates>();
    std::shared_ptr<FakeWaits> waits = std::make_shared<FakeWaits>();
    QThreadPool workers;

    // The view shares this scene's gates and waits, so a caller can change them after the view is
    // built and the view works with the same objects. LaunchPairing is new on each call.
    SetupEnvironment env()
    {
        return SetupEnvironment{server, gates, std::make_shared<LaunchPairing>(), waits, [] {}, &workers};
    }
};

// Shows the widget, ends a running page slide and handles pending events before drawing, so the
// picture holds a settled page instead of one halfway across. It can be called again on the same
// view after its state has changed.
bool save(QWidget &widget, const QDir &out, const QString &name)
{
    widget.show();
    // findChild gives null for a widget without a slider, and then there is no slide to finish.
    if (auto *slider = widget.findChild<PageSlider *>())
        slider->finishSlide();
    QApplication::processEvents();
    const QString file = out.filePath(name + QStringLiteral(".png"));
    const bool saved = widget.grab().save(file);
    std::printf("%s %dx%d%s\n", qPrintable(file), widget.width(), widget.height(), saved ? "" : " NOT SAVED");
    return saved;
}

// The wizard showing `step`: every other step granted.
void closeOnly(FakePermissionGates &gates, SetupStep step)
{
    // Each gate is open unless it belongs to `step`. For SetupStep::music, music becomes false and
    // the other four true; for SetupStep::connect, which has no gate here, all five become true.
    gates.calendar = step != SetupStep::calendar;
    gates.accessibility = step != SetupStep::accessibility;
    gates.music = step != SetupStep::music;
    gates.location = step != SetupStep::location;
    gates.disk = step != SetupStep::disk;
}

bool wizardShots(const QDir &out)
{
    bool ok = true;
    // One fresh scene per step, so no state carries over from page to page. The pairing key is
    // left out only for the connect step; for the others it is set, which leaves the closed gate
    // as the one thing not granted.
    for (SetupStep step : allSetupSteps) {
        Scene scene;
        if (step != SetupStep::connect)
            scene.server.setPairingKey(QByteArray(32, 'k'));
        closeOnly(*scene.gates, step);
        SetupView view(scene.env(), [] {});
        // save() stands left of `&&`, so it runs even after an earlier failure.
        ok = save(view, out, QStringLiteral("setup-") + rawValue(step)) && ok;
    }
    {
        Scene scene;
        SetupView view(scene.env(), [] {});
        view.show();
        // Three pictures come from this one view. The first has seven letters and a space in the
        // field; the eighth letter and Return follow for the second, and the third changes only
        // the server's pairing result.
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("codeField")), QStringLiteral("abcd efg"));
        ok = save(view, out, QStringLiteral("setup-connect-typing")) && ok;
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("codeField")), QStringLiteral("h"));
        QTest::keyClick(view.findChild<QLineEdit *>(QStringLiteral("codeField")), Qt::Key_Return);
        ok = save(view, out, QStringLiteral("setup-connect-searching")) && ok;
        scene.server.setPairFailed(true);
        ok = save(view, out, QStringLiteral("setup-connect-wrong-code")) && ok;
    }
    {
        Scene scene;
        scene.server.setPairingKey(QByteArray(32, 'k'));
        closeOnly(*scene.gates, SetupStep::music);
        SetupView view(scene.env(), [] {});
        view.show();
        // The view is built while music is still closed, so the gate opens under a live view. It
        // must open before the fake waits are advanced, so that whatever falls due in that second
        // finds it granted.
        scene.gates->music = true;
        scene.waits->advance(1s);
        ok = save(view, out, QStringLiteral("setup-celebrating")) && ok;
    }
    // Two ways to reach the end: without the footnote the key is set and all five gates are open;
    // with it, location stays closed and is passed by skip().
    for (const bool footnote : {false, true}) {
        Scene scene;
        scene.server.setPairingKey(QByteArray(32, 'k'));
        closeOnly(*scene.gates, footnote ? SetupStep::location : SetupStep::connect);
        SetupView view(scene.env(), [] {});
        view.show();
        if (footnote)
            view.model().skip();
        ok = save(view, out, footnote ? QStringLiteral("setup-finished-footnote") : QStringLiteral("setup-finished")) && ok;
    }
    return ok;
}

bool guideShots(const QDir &out)
{
    bool ok = true;
    for (const bool readable : {false, true}) {
        // The access object is filled in before the guide is constructed, so each guide starts in
        // its final state and needs no waiting. A browser is chosen only in the readable case.
        auto access = std::make_shared<FakeBookmarkAccess>();
        access->isReadable = readable;
        if (readable)
            access->chosen = Browser::chrome;
        PermissionGuide guide(access, std::make_shared<FakeWaits>(), [] {});
        ok = save(guide, out, readable ? QStringLiteral("guide-done") : QStringLiteral("guide-waiting")) && ok;
    }
    return ok;
}

} // namespace
} // namespace kest

int main(int argc, char **argv)
{
    // Must precede QApplication, which loads the platform plugin in its constructor.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Kestovar Helper"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("wizard"), QStringLiteral("Every wizard page.")});
    parser.addOption({QStringLiteral("guide"), QStringLiteral("Both guide states.")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNG files."), QStringLiteral("folder"),
                      QStringLiteral("shots")});
    parser.process(app);
    // With neither option both sets are rendered; giving both options does the same.
    const bool all = !parser.isSet(QStringLiteral("wizard")) && !parser.isSet(QStringLiteral("guide"));
    QDir out(parser.value(QStringLiteral("out")));
    // mkpath(".") creates the output folder itself, with missing parents, and succeeds if it
    // exists. A relative path, such as the default, is taken from the working directory.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    bool ok = true;
    if (all || parser.isSet(QStringLiteral("wizard")))
        ok = kest::wizardShots(out) && ok;
    if (all || parser.isSet(QStringLiteral("guide")))
        ok = kest::guideShots(out) && ok;
    return ok ? 0 : 1;
}
