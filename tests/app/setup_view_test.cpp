/*
 * Uses the wizard's view as a user does, with clicks and keys, and reads the result back from
 * widgets found by object name. Gates are set before open(), because the first page follows from
 * what is missing then; advance() afterwards moves the polling and the celebrations. Work that
 * runs outside the fake clock is waited for separately: the music request on the rig's worker
 * pool, pairing through waitUntil(). The view's close and relaunch callbacks only count, so the
 * view outlives a press of either button.
 */
#include "app/setup/disk_box.h"
#include "app/setup/setup_model.h"
#include "app/setup/setup_view.h"
#include "app/widgets/app_drag_icon.h"
#include "app/widgets/page_slider.h"
#include "setup_rig.h"
#include "support/wait.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;
using test::SetupRig;

// The view is a member of the derived struct, so it is destroyed before the server, gates and
// clock in SetupRig that it uses. Its callbacks hold `this`, so a rig must stay where it was made.
struct ViewRig : SetupRig {
    int closes = 0;
    std::unique_ptr<SetupView> view;

    SetupView &open()
    {
        view = std::make_unique<SetupView>(env(), [this] { ++closes; });
        view->show();
        return *view;
    }
    // Searched on the page on screen first: a page sliding out may still exist.
    template<class T = QWidget>
    T *find(const QString &name) const
    {
        // open() must have been called: the view and its PageSlider are dereferenced here.
        if (T *onPage = view->findChild<PageSlider *>()->page()->findChild<T *>(name))
            return onPage;
        // The footer's buttons, such as the skip button, lie outside the page and are found here.
        return view->findChild<T *>(name);
    }
    bool shows(const QString &name) const
    {
        // A widget counts only when it is really on screen: one that exists but is hidden, or
        // whose window is hidden, does not.
        QWidget *widget = find(name);
        return widget && widget->isVisible();
    }
    QString text(const QString &name) const { return find<QLabel>(name)->text(); }
    int bar() const { return find<QProgressBar>(QStringLiteral("progress"))->value(); }
};

const QString skipButton = QStringLiteral("skipButton");
const QString actionButton = QStringLiteral("actionButton");
const QString startButton = QStringLiteral("startButton");
const QString stepTitle = QStringLiteral("stepTitle");

TEST(SetupView, EverythingGrantedShowsTheSummaryWithOnlyTheStartButton)
{
    ViewRig rig;
    rig.pair();
    SetupView &view = rig.open();
    EXPECT_EQ(view.size(), QSize(520, 460));
    EXPECT_TRUE(rig.shows(startButton));
    EXPECT_FALSE(rig.shows(skipButton));
    EXPECT_FALSE(rig.shows(actionButton));
    EXPECT_FALSE(rig.shows(QStringLiteral("stepCounter")));
    EXPECT_EQ(rig.bar(), 6);
    for (SetupStep step : allSetupSteps) {
        EXPECT_TRUE(rig.shows(QStringLiteral("summary-") + rawValue(step)));
        EXPECT_FALSE(rig.shows(QStringLiteral("skipped-") + rawValue(step)));
    }
    EXPECT_FALSE(rig.shows(QStringLiteral("footnote")));
    EXPECT_EQ(rig.closes, 0);
    QTest::mouseClick(rig.find<QPushButton>(startButton), Qt::LeftButton);
    EXPECT_EQ(rig.closes, 1);
    // The key goes to the window, not to the button, so only a default button can answer it.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(rig.closes, 2) << "the start button is the default";
}

TEST(SetupView, SkippingTheLastStepShowsItSkippedWithTheFootnote)
{
    ViewRig rig;
    rig.pair();
    rig.gates->disk = false;
    rig.open();
    EXPECT_EQ(rig.text(QStringLiteral("stepCounter")), QStringLiteral("6 / 6"));
    EXPECT_EQ(rig.find<QPushButton>(actionButton)->text(), QStringLiteral("시스템 설정 열기"));
    QTest::mouseClick(rig.find<QPushButton>(skipButton), Qt::LeftButton);
    EXPECT_TRUE(rig.shows(QStringLiteral("skipped-disk")));
    EXPECT_FALSE(rig.shows(QStringLiteral("skipped-music")));
    ASSERT_TRUE(rig.shows(QStringLiteral("footnote")));
    // The size is in UTF-8 bytes, where a Hangul syllable takes three, not in characters.
    EXPECT_EQ(rig.text(QStringLiteral("footnote")).toUtf8().size(), 95);
    EXPECT_EQ(rig.bar(), 6);

    rig.gates->disk = true; // the summary follows a grant won later
    // The summary is still watched: one look finds the grant and takes away both the skipped mark
    // and the footnote.
    rig.waits->advance(1s);
    EXPECT_FALSE(rig.shows(QStringLiteral("skipped-disk")));
    EXPECT_FALSE(rig.shows(QStringLiteral("footnote")));
}

TEST(SetupView, TheMusicPageCountsFourOfSix)
{
    ViewRig rig;
    rig.pair();
    rig.gates->music = false;
    rig.open();
    EXPECT_EQ(rig.text(QStringLiteral("stepCounter")), QStringLiteral("4 / 6"));
    // The counter numbers the step on screen, while the bar counts those before it: step 4 gives
    // 3. The summary, with no step left, gives the full 6.
    EXPECT_EQ(rig.bar(), 3);
    EXPECT_EQ(rig.text(stepTitle), QStringLiteral("음악 조작"));
    EXPECT_EQ(rig.find<QPushButton>(actionButton)->text(), QStringLiteral("음악 앱 열고 허용하기"));
    // A player that already runs spares the request its waits for one.
    rig.gates->running = true;
    QTest::mouseClick(rig.find<QPushButton>(actionButton), Qt::LeftButton);
    // The click only hands the request to the pool, so the counts below are read once the pool is
    // idle.
    ASSERT_TRUE(rig.workers.waitForDone(10000)) << "a worker asks, not the window";
    EXPECT_EQ(rig.gates->musicLaunches.load(), 1);
    EXPECT_EQ(rig.gates->musicAsks.load(), 1);
}

TEST(SetupView, SkippingDuringACelebrationKeepsTheLookUntilItsSecondIsOver)
{
    ViewRig rig;
    rig.pair();
    rig.gates->accessibility = false;
    rig.gates->music = false;
    rig.open();
    rig.gates->accessibility = true;
    rig.waits->advance(1s);
    EXPECT_EQ(rig.text(stepTitle), QStringLiteral("됐어요!"));
    EXPECT_FALSE(rig.find<QPushButton>(actionButton)->isEnabled());
    ASSERT_TRUE(rig.find<QPushButton>(skipButton)->isEnabled());

    // The skip moves the model to music at once, as the counter shows, but the title and the
    // disabled action button still belong to the celebration.
    QTest::mouseClick(rig.find<QPushButton>(skipButton), Qt::LeftButton);
    EXPECT_EQ(rig.text(QStringLiteral("stepCounter")), QStringLiteral("4 / 6")) << "the next page comes at once";
    EXPECT_EQ(rig.text(stepTitle), QStringLiteral("됐어요!"));
    rig.waits->advance(1s);
    EXPECT_EQ(rig.text(stepTitle), QStringLiteral("음악 조작"));
    EXPECT_TRUE(rig.find<QPushButton>(actionButton)->isEnabled());
}

TEST(SetupView, TheConnectPageTakesACodeAndShowsTheLinkStatus)
{
    ViewRig rig;
    rig.open();
    EXPECT_TRUE(rig.shows(skipButton));
    EXPECT_FALSE(rig.shows(actionButton));
    EXPECT_FALSE(rig.shows(QStringLiteral("connectStatus")));
    auto *field = rig.find<QLineEdit>(QStringLiteral("codeField"));
    auto *connect = rig.find<QPushButton>(QStringLiteral("connectButton"));
    // The field drops the space, turns letters into capitals and puts a dash after the fourth:
    // these keys leave seven characters, and the "h" below completes ABCD-EFGH.
    QTest::keyClicks(field, QStringLiteral("abcd efg"));
    EXPECT_FALSE(connect->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(rig.server.paired()) << "seven characters are not submitted";
    QTest::keyClicks(field, QStringLiteral("h"));
    EXPECT_EQ(field->text(), QStringLiteral("ABCD-EFGH"));
    EXPECT_TRUE(connect->isEnabled());

    QTest::mouseClick(connect, Qt::LeftButton);
    // The field is emptied on the click itself, while the key arrives later, hence the wait for
    // paired().
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return rig.server.paired(); }));
    EXPECT_EQ(rig.text(QStringLiteral("connectStatus")),
              QStringLiteral("아이패드를 찾는 중… 아이패드에서 %1 앱을 열어 두세요.").arg(tabletAppName()));
    // No key was held when the wizard opened, so being paired does not finish this step; it stays
    // until a tablet links.
    rig.waits->advance(3s);
    EXPECT_EQ(rig.text(QStringLiteral("stepCounter")), QStringLiteral("1 / 6"));

    // The status follows the server's signal without a look of the clock, so no advance() is
    // needed here.
    rig.server.setPairFailed(true);
    EXPECT_EQ(rig.text(QStringLiteral("connectStatus")),
              QStringLiteral("연결 코드가 맞지 않아요. 아이패드 화면의 코드를 다시 확인해 주세요."));

    // The first second notices the link and celebrates, the next ends the celebration. Every other
    // step is granted, so the summary follows.
    rig.server.setClients(1);
    rig.waits->advance(1s);
    EXPECT_EQ(rig.text(stepTitle), QStringLiteral("됐어요!"));
    rig.waits->advance(1s);
    EXPECT_TRUE(rig.shows(startButton));
}

// The window's keys reach the code field without a click: typing the code and Return pairs.
// The field then keeps nothing that undo could bring back.
TEST(SetupView, TheCodeFieldTakesTheKeyboardAndForgetsTheCodeOnceSent)
{
    ViewRig rig;
    SetupView &view = rig.open();
    // Qt gives no widget the keyboard focus until the window is active, so the focus check must
    // wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto *field = rig.find<QLineEdit>(QStringLiteral("codeField"));
    EXPECT_EQ(QApplication::focusWidget(), field);

    // No widget named: the keys go where the keyboard is, as a user's typing does.
    QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("abcd efgh"));
    EXPECT_EQ(field->text(), QStringLiteral("ABCD-EFGH"));
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return rig.server.paired(); }));
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(field->text().isEmpty()) << "undo brings no code back";
    EXPECT_FALSE(field->isUndoAvailable());
}

TEST(SetupView, AClosedWizardPollsNothing)
{
    ViewRig rig;
    rig.pair();
    rig.gates->calendar = false;
    rig.gates->disk = false;
    rig.open();
    EXPECT_GT(rig.waits->pending(), 0);
    rig.gates->calendar = true;
    rig.waits->advance(1s);
    ASSERT_TRUE(rig.view->model().celebrating());
    // Hiding stops the watching: the celebration of the calendar ends early and the model goes on
    // to disk, the other step still missing.
    rig.view->hide();
    EXPECT_EQ(rig.waits->pending(), 0);
    EXPECT_FALSE(rig.view->model().celebrating());
    EXPECT_EQ(rig.view->model().shown(), SetupStep::disk);

    rig.view->show();
    EXPECT_GT(rig.waits->pending(), 0);
    // The view goes while it is shown and polling. The clock belongs to the rig and lives on, so a
    // wait left in it would call into a view that is gone.
    rig.view.reset();
    EXPECT_EQ(rig.waits->pending(), 0);
}

TEST(SetupView, TheDiskBoxKeepsItsBreaksIndentsAndBoldWords)
{
    // The name carries HTML and bold marks of its own to show that it stays plain text: its <, >,
    // & and quote are escaped and its ** is kept, while the bold words of the steps themselves
    // become <b>.
    const QStringList html = DiskBox::stepsHtml(QStringLiteral("A<b>&\"**x**"));
    ASSERT_EQ(html.size(), 3);
    EXPECT_EQ(html[0], QStringLiteral("1. <b>시스템 설정 열기</b>를 눌러요."));
    EXPECT_EQ(html[1], QStringLiteral("2. 목록에서 <b>A&lt;b&gt;&amp;&quot;**x**</b> 옆 스위치를 켜요.<br>"
                                      "&nbsp;&nbsp;&nbsp;&nbsp;목록에 없으면 오른쪽 아이콘을 끌어다 놓아요."));
    EXPECT_EQ(html[2], QStringLiteral("3. 컴퓨터가 <b>종료 후 다시 열기</b>를 물으면 눌러요.<br>"
                                      "&nbsp;&nbsp;&nbsp;&nbsp;앱이 다시 켜지면 준비 끝이에요."));

    ViewRig rig;
    rig.pair();
    rig.gates->disk = false;
    rig.open();
    auto *icon = rig.view->findChild<AppDragIcon *>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(56, 56));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("이 아이콘을 시스템 설정의 목록으로 끌어다 놓으세요"));
    // The caller owns the data, as no drag is started here to take it over.
    std::unique_ptr<QMimeData> data(AppDragIcon::dragData());
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    // What is dragged is a single file URL, that of the running executable.
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(QApplication::applicationFilePath())});
    EXPECT_TRUE(data->urls().value(0).toString().startsWith(QStringLiteral("file:///")));
    QTest::mouseClick(rig.find<QPushButton>(QStringLiteral("relaunchLink")), Qt::LeftButton);
    EXPECT_EQ(rig.relaunches, 1);
}

} // namespace
} // namespace kest
