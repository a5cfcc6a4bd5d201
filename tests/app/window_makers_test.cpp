/*
 * Checks the life of the helper's windows: which are kept and shown again, which are replaced by a
 * new one, and what closing them stores. Most tests call the window makers directly through a
 * small fixture and read the stored preferences from the server's fakes; the last goes through the
 * shell, from an import request to the visible guide. Replaced windows are deleted later by Qt, so
 * the tests deliver the posted deletions themselves before they look for the old window.
 */
#include "app/shell.h"
#include "app/window_makers.h"
#include "shell_fixture.h"
#include "support/wait.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace kest {
namespace {

// A server, the given window contents and the makers under test. The order of the fields matters:
// make() reads the first two, so they must be constructed before the makers, and the makers are
// destroyed first, while the server they refer to still exists.
struct Makers {
    test::ShellServer server;
    WindowContents contents;
    std::unique_ptr<WindowMakers> windows;

    explicit Makers(WindowContents given = {}) : contents(std::move(given)), windows(make()) {}
    std::unique_ptr<WindowMakers> make() { return std::make_unique<WindowMakers>(*server, contents, nullptr); }
    bool flag(const char *key) const
    {
        // A preference that was never written also reads as false, so a false flag here does not
        // prove that false was stored.
        return server.fakes.preferences->boolean(QString::fromLatin1(key)).value_or(false);
    }
};

TEST(ShellWindows, SettingsWindowIsMadeOnceAndKeepsItsFields)
{
    Makers makers;
    makers.windows->showHelperSettings();
    QWidget *first = makers.windows->settingsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Kestovar Helper"));
    EXPECT_EQ(first->size(), QSize(460, 500));
    EXPECT_TRUE(first->isVisible());
    auto *code = first->findChild<QLineEdit *>(QStringLiteral("code"));
    QTest::keyClicks(code, QStringLiteral("abc"));
    // Closing only hides this window; the pointer stays good and the next show must bring back the
    // same object.
    first->close();

    makers.windows->showHelperSettings();
    EXPECT_EQ(makers.windows->settingsWindow(), first);
    EXPECT_TRUE(first->isVisible());
    // Typed as "abc": the field turns the letters into capitals, and they survive the close.
    EXPECT_EQ(code->text(), QStringLiteral("ABC"));
}

TEST(ShellWindows, SetupIsReplacedWithoutCountingAsClosedByTheUser)
{
    int made = 0;
    std::function<void()> lastClose;
    // The content maker runs once for each setup window. It keeps the newest close callback, and
    // the label it returns has the window as its parent, which therefore deletes it.
    Makers makers({.setup = [&](QWidget *window, std::function<void()> close) {
        ++made;
        lastClose = close;
        return new QLabel(QStringLiteral("wizard %1").arg(made), window);
    }});
    makers.windows->showSetup();
    // A QPointer becomes null when its object is deleted, which is how the test sees that the old
    // window is gone.
    QPointer<QWidget> first = makers.windows->setupWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("처음 설정"));
    EXPECT_EQ(first->size(), QSize(520, 460));
    EXPECT_FALSE(makers.flag("setupDone"));
    EXPECT_TRUE(makers.flag("setupStarted"));

    makers.windows->showSetup();
    EXPECT_EQ(made, 2);
    EXPECT_NE(makers.windows->setupWindow(), first.data());
    // deleteLater normally waits for the event loop, which is not running here, so the deferred
    // deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The replaced window has gone by now, yet setup still counts as started and not done.
    EXPECT_FALSE(makers.flag("setupDone"));
    EXPECT_TRUE(makers.flag("setupStarted"));

    // The wizard's finishing button.
    lastClose();
    // The callback belongs to the second window, since the second showSetup overwrote the first
    // one.
    EXPECT_FALSE(makers.windows->setupWindow()->isVisible());
    EXPECT_TRUE(makers.flag("setupDone"));
    EXPECT_FALSE(makers.flag("setupStarted"));
}

TEST(ShellWindows, UserClosingTheSetupWindowFinishesSetup)
{
    Makers makers;
    makers.windows->showSetup();
    QWidget *window = makers.windows->setupWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(520, 460));
    window->close(); // as its close button does
    EXPECT_FALSE(window->isVisible());
    // Closing by hand stores the same two flags as the wizard's finishing button.
    EXPECT_TRUE(makers.flag("setupDone"));
    EXPECT_FALSE(makers.flag("setupStarted"));
}

TEST(ShellWindows, GuideIsReplacedAndSitsAtTheTopRightAboveOthers)
{
    Makers makers;
    makers.windows->showBookmarkImportGuide();
    QPointer<QWidget> first = makers.windows->bookmarkGuideWindow();
    makers.windows->showBookmarkImportGuide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    QWidget *guide = makers.windows->bookmarkGuideWindow();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->windowTitle(), QStringLiteral("즐겨찾기 가져오기"));
    EXPECT_EQ(guide->width(), 400);
    EXPECT_TRUE(guide->windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected place leaves 24 pixels to the top and right edges of the usable area, measured
    // with the window frame. For an area 1920 wide starting at 0,0 and a frame 400 wide, that is
    // 1920 - 400 - 24 = 1496 across and 24 down.
    EXPECT_EQ(guide->frameGeometry().topLeft(),
              QPoint(usable.x() + usable.width() - guide->frameGeometry().width() - 24, usable.y() + 24));

    makers.windows->closeBookmarkGuideWindow();
    EXPECT_FALSE(guide->isVisible());
}

TEST(ShellWindows, NASWindowsAreTwoWindowsWithTheirOwnFields)
{
    Makers makers;
    makers.windows->showNASSettings();
    makers.windows->openNASScene();
    QWidget *made = makers.windows->nasSettingsWindow();
    QWidget *scene = makers.windows->nasSceneWindow();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(made, scene);
    EXPECT_EQ(made->windowTitle(), QStringLiteral("NAS 연결"));
    EXPECT_EQ(scene->windowTitle(), QStringLiteral("NAS 연결"));
    EXPECT_EQ(made->width(), 380);
    made->findChild<QLineEdit *>(QStringLiteral("host"))->setText(QStringLiteral("typed here"));
    EXPECT_TRUE(scene->findChild<QLineEdit *>(QStringLiteral("host"))->text().isEmpty());
    // Unlike the guide, a NAS settings window that exists is shown again and not replaced.
    makers.windows->showNASSettings();
    EXPECT_EQ(makers.windows->nasSettingsWindow(), made);

    EXPECT_EQ(makers.windows->pairSceneWindow()->windowTitle(), QStringLiteral("아이패드 연결"));
    EXPECT_EQ(makers.windows->pairSceneWindow()->width(), 400);
    // Asking for this window gives a finished one, but nothing has shown it yet.
    EXPECT_FALSE(makers.windows->pairSceneWindow()->isVisible());
}

TEST(ShellWindows, ServerShowsTheGuideThroughTheShell)
{
    test::ShellServer server;
    Shell shell(*server, {});
    // An import request that finds the browser's files unreadable.
    server.fakes.bookmarks->setInstalled({Browser::chrome});
    server.fakes.bookmarks->setFiles({.readable = false});
    server->importBookmarks(QStringLiteral("chrome"));
    // The guide need not be there when importBookmarks returns, so the test waits for the window
    // to appear.
    ASSERT_TRUE(test::waitUntil([&] { return shell.windows().bookmarkGuideWindow() != nullptr; }));
    EXPECT_TRUE(shell.windows().bookmarkGuideWindow()->isVisible());
}

} // namespace
} // namespace kest
