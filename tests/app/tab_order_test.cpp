#include "app/guide/permission_guide.h"
#include "app/setup/setup_view.h"
#include "app/timing/waits.h"
#include "app/widgets/page_slider.h"
#include "app/window_makers.h"
#include "fakes/fake_bookmark_access.h"
#include "setup_rig.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kest {
namespace {

// The widgets Tab gives the keyboard to, by object name, from the top of a shown window
// until the first comes round again: each step is a Tab key pressed where the focus is, as
// a user's is. Empty when Tab reaches nothing.
std::string tabWalk(QWidget &window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return "(window " + window.windowTitle().toStdString() + " never became active)";
    window.setFocus(Qt::OtherFocusReason); // the top: the window itself holds the keyboard
    QStringList names;
    for (int step = 0; step < 20; ++step) {
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &window, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == &window)
            break;
        const QString name = now->objectName().isEmpty() ? QString::fromLatin1(now->metaObject()->className())
                                                         : now->objectName();
        if (!names.isEmpty() && name == names.first())
            break;
        names.append(name);
    }
    return names.join(u' ').toStdString();
}

struct WizardRig : test::SetupRig {
    std::unique_ptr<WindowMakers> windows = std::make_unique<WindowMakers>(
        server,
        WindowContents{.setup = [this](QWidget *window, std::function<void()> close) -> QWidget * {
            return new SetupView(env(), std::move(close), window);
        }},
        nullptr);

    QWidget &open()
    {
        windows->showSetup();
        return *windows->setupWindow();
    }
};

// The footer is made once, the pages later (one at every step): a page's widgets still
// come before the footer's buttons.
TEST(TabOrder, TheWizardsPageComesBeforeItsFooter)
{
    WizardRig connectRig;
    QWidget &connectWindow = connectRig.open();
    EXPECT_EQ(tabWalk(connectWindow), "codeField skipButton") << "\"연결\" waits for a whole code";
    auto *field = connectWindow.findChild<QLineEdit *>(QStringLiteral("codeField"));
    field->clear(); // Tab selected what it held
    QTest::keyClicks(field, QStringLiteral("abcdefgh"));
    EXPECT_EQ(tabWalk(connectWindow), "codeField connectButton skipButton");

    // The first page, then one that slid in after it.
    WizardRig rig;
    rig.pair();
    rig.gates->calendar = false;
    rig.gates->disk = false;
    QWidget &window = rig.open();
    EXPECT_EQ(tabWalk(window), "skipButton actionButton") << "the calendar page holds no control";
    window.findChild<QPushButton *>(QStringLiteral("skipButton"))->click();
    window.findChild<PageSlider *>()->finishSlide();
    EXPECT_EQ(tabWalk(window), "relaunchLink skipButton actionButton");
}

TEST(TabOrder, EachWindowsFormComesBeforeItsFooterButton)
{
    test::ShellServer server;
    auto access = std::make_shared<FakeBookmarkAccess>();
    WindowMakers windows(*server,
                         {.guide = [access](QWidget *window, std::function<void()> close) -> QWidget * {
                             return new PermissionGuide(access, timerWaits(), std::move(close), window);
                         }},
                         nullptr);

    windows.showHelperSettings();
    QWidget &settings = *windows.settingsWindow();
    QTest::keyClicks(settings.findChild<QLineEdit *>(QStringLiteral("code")), QStringLiteral("abcdefgh"));
    EXPECT_EQ(tabWalk(settings), "code connect nasButton setupAgain browsers quit");
    settings.hide();

    QWidget &pairing = *windows.pairSceneWindow();
    QTest::keyClicks(pairing.findChild<QLineEdit *>(QStringLiteral("code")), QStringLiteral("abcdefgh"));
    EXPECT_EQ(tabWalk(pairing), "code connect");
    pairing.hide();

    windows.showNASSettings();
    QWidget &nas = *windows.nasSettingsWindow();
    QTest::keyClicks(nas.findChild<QLineEdit *>(QStringLiteral("host")), QStringLiteral("nas.local"));
    QTest::keyClicks(nas.findChild<QLineEdit *>(QStringLiteral("user")), QStringLiteral("tester"));
    EXPECT_EQ(tabWalk(nas), "host user password save");
    nas.hide();

    // Waiting for the bookmark file, the guide offers nothing to press.
    windows.showBookmarkImportGuide();
    EXPECT_EQ(tabWalk(*windows.bookmarkGuideWindow()), "");
}

} // namespace
} // namespace kest
