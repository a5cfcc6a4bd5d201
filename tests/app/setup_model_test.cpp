/*
 * Drives the setup wizard's model, and the functions that judge and perform its steps, on a
 * SetupRig whose gates are switched by hand and whose time passes through advance(). Gates are set
 * before the model is built, because it picks its first step from what is missing then. Once
 * startWatching() runs, one advanced second is enough for a new grant to be noticed. A grant won
 * on the step being shown is celebrated for a second, and then the next step neither granted nor
 * skipped is shown, or none.
 */
#include "server/bookmarks/settings_pane.h"
#include "app/setup/setup_model.h"
#include "setup_rig.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;
using test::SetupRig;

TEST(SetupModel, EverythingGrantedFinishesAtOnceWithoutACelebration)
{
    SetupRig rig;
    rig.pair();
    SetupModel model(rig.env());
    EXPECT_FALSE(model.shown().has_value());
    QSignalSpy celebrations(&model, &SetupModel::celebratingChanged);
    model.startWatching();
    rig.waits->advance(5s);
    EXPECT_EQ(celebrations.count(), 0);
    EXPECT_FALSE(model.shown().has_value());
}

TEST(SetupModel, ACodeTypedBeforeTheTabletLinksIsCelebratedOnceForOneSecond)
{
    SetupRig rig;
    SetupModel model(rig.env());
    ASSERT_EQ(model.shown(), SetupStep::connect);
    QSignalSpy celebrations(&model, &SetupModel::celebratingChanged);
    model.startWatching();

    rig.pair(); // a key is held now, but the launch had none: the step waits for a link
    rig.waits->advance(3s);
    EXPECT_EQ(model.shown(), SetupStep::connect);
    EXPECT_FALSE(model.celebrating());

    rig.server.setClients(1);
    rig.waits->advance(1s);
    EXPECT_TRUE(model.celebrating());
    EXPECT_EQ(model.shown(), SetupStep::connect);
    // The celebration began at the look one second after the link. Stopping at 999 ms and then
    // adding 1 ms pins its end to exactly 1000 ms.
    rig.waits->advance(999ms);
    EXPECT_TRUE(model.celebrating());
    rig.waits->advance(1ms);
    EXPECT_FALSE(model.celebrating());
    EXPECT_FALSE(model.shown().has_value()) << "every other step was granted";
    rig.waits->advance(10s);
    EXPECT_EQ(celebrations.count(), 2) << "one celebration: on, then off";
}

TEST(SetupModel, AGrantLostComesBackAndOneWonOffScreenIsPassedOver)
{
    SetupRig rig;
    rig.pair();
    rig.gates->accessibility = false;
    rig.gates->music = false;
    rig.gates->location = false;
    SetupModel model(rig.env());
    ASSERT_EQ(model.shown(), SetupStep::accessibility);
    model.startWatching();

    rig.gates->location = true; // granted while another step is shown: never celebrated
    rig.gates->accessibility = true;
    rig.waits->advance(1s);
    EXPECT_TRUE(model.celebrating());
    rig.waits->advance(1s);
    EXPECT_EQ(model.shown(), SetupStep::music);

    rig.gates->accessibility = false; // revoked while music is shown
    rig.waits->advance(1s);
    EXPECT_EQ(model.shown(), SetupStep::music);
    // Leaving music starts the search over all steps, not just the later ones: accessibility was
    // celebrated before but is missing again, so it comes back.
    model.skip();
    EXPECT_EQ(model.shown(), SetupStep::accessibility);
    // Every step is now granted or skipped, so nothing is left to show. Skipping is no grant:
    // done() stays false for accessibility.
    model.skip();
    EXPECT_FALSE(model.shown().has_value()) << "location was won meanwhile, music skipped";
    EXPECT_TRUE(model.skipped(SetupStep::music));
    EXPECT_FALSE(model.done(SetupStep::accessibility));
}

TEST(SetupModel, StoppingDuringACelebrationStillEndsItAndAdvances)
{
    SetupRig rig;
    rig.pair();
    rig.gates->calendar = false;
    rig.gates->disk = false;
    SetupModel model(rig.env());
    model.startWatching();
    rig.gates->calendar = true;
    rig.waits->advance(1s);
    ASSERT_TRUE(model.celebrating());

    // Stopping ends the celebration at once and moves on to disk, instead of leaving the model
    // waiting for a second that no longer runs.
    model.stopWatching();
    EXPECT_FALSE(model.celebrating());
    EXPECT_EQ(model.shown(), SetupStep::disk);
    EXPECT_EQ(rig.waits->pending(), 0) << "a stopped wizard polls nothing";
    // With no look pending, the new grant goes unnoticed and the step stays.
    rig.gates->disk = true;
    rig.waits->advance(5s);
    EXPECT_EQ(model.shown(), SetupStep::disk);
}

TEST(SetupModel, ARefreshSignalsEveryStepChangedOrNot)
{
    SetupRig rig;
    rig.pair();
    SetupModel model(rig.env());
    QSignalSpy writes(&model, &SetupModel::doneChanged);
    // The model is not watching, so the signals counted come from this call alone: one for each
    // step, though no grant changed.
    model.refresh();
    EXPECT_EQ(writes.count(), setupStepCount);
}

TEST(SetupModel, ThePairingAtFirstUseHoldsForTheProcess)
{
    SetupRig rig;
    // The first question settles, in the LaunchPairing that every env() of this rig shares, that
    // no key was held. Pairing afterwards cannot change that answer.
    EXPECT_FALSE(isGranted(SetupStep::connect, rig.env()));
    rig.pair();
    EXPECT_FALSE(isGranted(SetupStep::connect, rig.env())) << "a typed code counts only once a tablet links";

    SetupRig pairedRig;
    pairedRig.pair();
    EXPECT_TRUE(isGranted(SetupStep::connect, pairedRig.env()));
    // The other way round: a key held at the first question keeps the step granted even after the
    // key is removed.
    pairedRig.server.setPairingKey(std::nullopt);
    EXPECT_TRUE(isGranted(SetupStep::connect, pairedRig.env()));
}

TEST(SetupModel, NeedsSetupRules)
{
    struct Case {
        const char *name;
        bool setupDone, paired, musicRunning, musicAllowed, diskGranted;
        bool expected;
    };
    const Case cases[] = {
        {"everything granted", false, true, true, true, true, false},
        {"no code yet", false, false, false, true, true, true},
        {"music refused but not running", false, true, false, false, true, false},
        {"music refused and running", false, true, true, false, true, true},
        {"disk not granted", false, true, false, true, false, true},
        {"setup done", true, false, true, false, false, false},
    };
    // A new rig for each case, as the pairing seen at the first question is kept in the rig and
    // would carry over into the next case.
    for (const Case &c : cases) {
        SetupRig rig;
        if (c.paired)
            rig.pair();
        rig.platform.preferences->setValue(QStringLiteral("setupDone"), c.setupDone);
        // A refused music permission calls for setup only while the player runs: cases three and
        // four differ in nothing else.
        rig.gates->running = c.musicRunning;
        rig.gates->music = c.musicAllowed;
        rig.gates->disk = c.diskGranted;
        EXPECT_EQ(needsSetup(rig.env()), c.expected) << c.name;
        // The last case lacks a code, music and disk, yet needs no setup: the flag decides before
        // a gate is looked at.
        if (c.setupDone)
            EXPECT_EQ(rig.gates->runningLooks.load(), 0) << "nothing is tested once setup is done";
    }
}

TEST(SetupModel, StepActionsReachTheirGates)
{
    SetupRig rig;
    perform(SetupStep::connect, rig.env());
    perform(SetupStep::accessibility, rig.env());
    perform(SetupStep::location, rig.env());
    perform(SetupStep::disk, rig.env());
    EXPECT_EQ(rig.gates->accessibilityPrompts.load(), 1);
    EXPECT_EQ(rig.gates->locationRequests.load(), 1);
    EXPECT_EQ(*rig.platform.settingsPanesOpened, QStringList{fullDiskAccessPane()});
    perform(SetupStep::calendar, rig.env());
    EXPECT_EQ(rig.platform.calendar->requests, 1) << "the calendar's forced start asks the store";
}

TEST(SetupModel, MusicPermissionWaitsForThePlayerOnlyWhileItIsMissing)
{
    // The player is looked at 20 times either way, and each look that finds it missing costs one
    // sleep: 20 × 500 ms = 10 s when it never comes, nothing when it runs. The sleep is passed in,
    // so the test itself does not wait.
    for (const bool running : {false, true}) {
        FakePermissionGates gates;
        gates.running = running;
        int sleeps = 0;
        requestMusicAutomation(gates, [&](std::chrono::milliseconds d) {
            EXPECT_EQ(d, 500ms);
            ++sleeps;
        });
        EXPECT_EQ(sleeps, running ? 0 : 20);
        EXPECT_EQ(gates.runningLooks.load(), 20);
        EXPECT_EQ(gates.musicLaunches.load(), 1);
        EXPECT_EQ(gates.musicAsks.load(), 1) << "asked even when the player never came";
    }
}

TEST(SetupStepNames, RawValuesAndTabletName)
{
    for (SetupStep step : allSetupSteps)
        EXPECT_EQ(setupStepFromRawValue(rawValue(step)), step);
    // Names match by exact case, and an empty one gives no step.
    EXPECT_FALSE(setupStepFromRawValue(u"Connect").has_value());
    EXPECT_FALSE(setupStepFromRawValue(u"").has_value());
    // The last word, "Helper" or "도우미", is cut off to get the tablet app's name; a name made of
    // that word alone is kept whole.
    EXPECT_EQ(tabletAppNameOf(QStringLiteral("Kestovar Helper")), QStringLiteral("Kestovar"));
    EXPECT_EQ(tabletAppNameOf(QStringLiteral("Kestovar 도우미")), QStringLiteral("Kestovar"));
    EXPECT_EQ(tabletAppNameOf(QStringLiteral("Helper")), QStringLiteral("Helper"));
    EXPECT_EQ(stepTitle(SetupStep::disk), QStringLiteral("전체 디스크 접근"));
    EXPECT_TRUE(stepDetail(SetupStep::connect).contains(tabletAppName()));
}

} // namespace
} // namespace kest
