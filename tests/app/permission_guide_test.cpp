/*
 * Drives PermissionGuide with a fake clock and fake bookmark access, so its timing is checked to
 * the millisecond without real waiting. A shown guide reads the bookmarks every two seconds; once
 * a pass finds them readable, it waits three more seconds and calls the close function it was
 * given. The guide leaves the actual closing to that function. The tests move time with advance()
 * and then compare the recorded read and close times, the waits still pending and the labels on
 * show.
 */
#include "app/guide/permission_guide.h"
#include "app/widgets/app_drag_icon.h"
#include "fakes/fake_bookmark_access.h"
#include "fakes/fake_waits.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;

// The callbacks capture this rig, so it must outlive the guide; declaring it before the guide in a
// test gives that order of destruction. A close call is just recorded and hides nothing.
struct GuideRig {
    std::shared_ptr<FakeBookmarkAccess> access = std::make_shared<FakeBookmarkAccess>();
    std::shared_ptr<FakeWaits> waits = std::make_shared<FakeWaits>();
    std::vector<std::chrono::milliseconds> readTimes;
    std::vector<std::chrono::milliseconds> closeTimes;

    std::unique_ptr<PermissionGuide> open()
    {
        // Set before the guide exists, so that its first read is recorded too.
        access->onRead = [this] { readTimes.push_back(waits->now()); };
        auto guide = std::make_unique<PermissionGuide>(access, waits, [this] { closeTimes.push_back(waits->now()); });
        guide->show();
        return guide;
    }
};

TEST(PermissionGuide, PollsEveryTwoSecondsUntilReadableThenClosesThreeSecondsLater)
{
    GuideRig rig;
    auto guide = rig.open();
    // Reads fall at 2 s and 4 s, and the flag turns at 5 s, in the middle of a wait. That wait
    // runs out at 6 s, the pass reads once more and sees the flag, and the close comes at 6 + 3 =
    // 9 s.
    rig.waits->advance(5s);
    rig.access->setReadable(true);
    rig.waits->advance(10s);
    EXPECT_EQ(rig.readTimes, (std::vector{2000ms, 4000ms, 6000ms})) << "the pass under way still reads once";
    EXPECT_EQ(rig.closeTimes, std::vector{9000ms});
    EXPECT_EQ(rig.waits->pending(), 0);
}

TEST(PermissionGuide, ReadableAtOpenIsDoneAtOnceWithoutARead)
{
    GuideRig rig;
    // Set before the guide opens, so there is no polling pass and the three seconds count from 0.
    rig.access->isReadable = true;
    auto guide = rig.open();
    EXPECT_FALSE(guide->findChild<QWidget *>(QStringLiteral("waitingPart"))->isVisible());
    EXPECT_EQ(guide->findChild<QLabel *>(QStringLiteral("guideTitle"))->text(), QStringLiteral("다 됐어요!"));
    rig.waits->advance(2999ms);
    EXPECT_TRUE(rig.closeTimes.empty());
    rig.waits->advance(1ms);
    EXPECT_EQ(rig.closeTimes, std::vector{3000ms});
    EXPECT_EQ(rig.access->reads, 0);
}

TEST(PermissionGuide, OnceSeenReadableItClosesEvenIfTheFlagDropsButAnEarlierBlipIsMissed)
{
    GuideRig rig;
    auto guide = rig.open();
    rig.access->setReadable(true); // a browser change flips it on and off between two looks
    rig.access->setReadable(false);
    rig.waits->advance(2s);
    EXPECT_EQ(rig.readTimes.size(), 1u);
    rig.access->setReadable(true);
    rig.waits->advance(2s); // the pass at 4 s reads, then sees it readable
    rig.access->setReadable(false);
    // Readable was seen at 4 s, so the close is due at 7 s although the flag has dropped since.
    rig.waits->advance(3s);
    EXPECT_EQ(rig.closeTimes, std::vector{7000ms});
}

TEST(PermissionGuide, ClosingEndsTheLoopWithoutACloseCall)
{
    // At 3 s the guide is in one of two waits: between the polls at 2 s and 4 s, or, when readable
    // was seen at 2 s, in the final wait that ends at 5 s. Hiding must cancel both.
    for (const bool duringFinalWait : {false, true}) {
        GuideRig rig;
        auto guide = rig.open();
        if (duringFinalWait)
            rig.access->setReadable(true);
        rig.waits->advance(3s);
        guide->hide();
        EXPECT_EQ(rig.waits->pending(), 0) << "a closed guide reads nothing";
        const size_t reads = rig.readTimes.size();
        rig.waits->advance(20s);
        EXPECT_EQ(rig.readTimes.size(), reads);
        EXPECT_TRUE(rig.closeTimes.empty());
    }
}

TEST(PermissionGuide, AGuideReplacedDuringItsFinalWaitNeverClosesTheNewOne)
{
    auto oldAccess = std::make_shared<FakeBookmarkAccess>();
    oldAccess->isReadable = true;
    auto waits = std::make_shared<FakeWaits>();
    QPointer<QWidget> window;
    // Hides whichever window is current, not the guide that made the call, so a late call from the
    // old guide would hide the new one.
    const auto closeWindow = [&window] {
        if (window)
            window->hide();
    };
    auto old = std::make_unique<PermissionGuide>(oldAccess, waits, closeWindow);
    window = old.get();
    old->show();
    // One second into the old guide's final wait, which would end at 3 s.
    waits->advance(1s);

    old.reset(); // the host closes and drops the earlier window first
    auto newer = std::make_unique<PermissionGuide>(std::make_shared<FakeBookmarkAccess>(), waits, closeWindow);
    window = newer.get();
    newer->show();
    // The clock reaches 6 s, past the old guide's 3 s. The new guide's bookmarks stay unreadable,
    // so it has no reason to close itself.
    waits->advance(5s);
    EXPECT_TRUE(newer->isVisible());
}

// Linux has no permission to give: the guide asks for the browser to run once, with no
// steps, no icon to drag and no settings to open.
TEST(PermissionGuide, WaitingAsksForTheBrowserToRunOnceAndOffersNothingToAllow)
{
    GuideRig rig;
    auto guide = rig.open();
    // A missing label gives "(none)", which fails the comparison instead of dereferencing null.
    const auto label = [&](const char *name) {
        const QLabel *found = guide->findChild<QLabel *>(QString::fromLatin1(name));
        return found ? found->text() : QStringLiteral("(none)");
    };
    EXPECT_EQ(label("guideTitle"), QStringLiteral("브라우저를 한 번 열어 주세요"));
    EXPECT_EQ(label("guideSubtitle"), QStringLiteral("브라우저 즐겨찾기를 아이패드로 가져오려면 필요해요."));
    EXPECT_EQ(label("guideExplanation"),
              QStringLiteral("브라우저를 한 번 실행하면 즐겨찾기 파일이 생겨요. 생기면 여기서 바로 가져와요."));
    EXPECT_EQ(label("waitingText"), QStringLiteral("즐겨찾기 파일을 기다리는 중…"));
    EXPECT_TRUE(guide->findChildren<QPushButton *>().isEmpty()) << "no settings to open again";
    EXPECT_EQ(guide->findChild<AppDragIcon *>(), nullptr);
    // Hidden and empty labels are left out, so the four are the title, subtitle, explanation and
    // waiting text checked above.
    QStringList shown;
    for (const QLabel *each : guide->findChildren<QLabel *>())
        if (each->isVisible() && !each->text().isEmpty())
            shown.append(each->text());
    EXPECT_EQ(shown.size(), 4) << shown.join(u'\n').toStdString();
    for (const QString &text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("허용")) || text.contains(QStringLiteral("시스템 설정")))
            << text.toStdString();
    EXPECT_EQ(guide->width(), 400);

    // The browser is chosen first because the finished subtitle names it. The clock is not
    // advanced here: the texts follow the change of the flag at once, while the close waits for
    // the next pass.
    rig.access->chosen = Browser::safari;
    rig.access->setReadable(true);
    EXPECT_EQ(label("guideTitle"), QStringLiteral("다 됐어요!"));
    EXPECT_EQ(label("guideSubtitle"), QStringLiteral("Safari 즐겨찾기가 아이패드에 들어왔어요."));
    EXPECT_FALSE(guide->findChild<QWidget *>(QStringLiteral("waitingPart"))->isVisible());
}

} // namespace
} // namespace kest
