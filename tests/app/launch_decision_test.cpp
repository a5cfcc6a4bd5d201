#include "app/launch_decision.h"
#include "app/shell.h"
#include "app/window_makers.h"
#include "shell_fixture.h"

#include "fakes/gated_secret_store.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

TEST(LaunchDecision, Table)
{
    struct Case {
        bool needsSetup, setupStarted, setupDone, paired;
        LaunchPlan plan;
    };
    const LaunchPlan wizard{.showSetup = true};
    const LaunchPlan finishAndSettings{.markSetupFinished = true, .showSettings = true};
    const LaunchPlan finishOnly{.markSetupFinished = true};
    const Case cases[] = {
        {true, false, false, false, wizard},
        {true, true, false, true, wizard},
        // begun and not finished (the wizard relaunched the helper)
        {false, true, false, true, wizard},
        // every step granted, never begun: finished, settings only without a code
        {false, false, false, false, finishAndSettings},
        {false, false, false, true, finishOnly},
        // done and still marked started: no wizard, the flag is reset
        {false, true, true, true, finishOnly},
        {false, false, true, false, finishAndSettings},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decideLaunch(c.needsSetup, c.setupStarted, c.setupDone, c.paired), c.plan)
            << c.needsSetup << c.setupStarted << c.setupDone << c.paired;
}

struct Launch {
    test::ShellServer server;
    WindowMakers windows{*server, {}, {}};

    bool flag(const char *key) const { return server.fakes.preferences->boolean(QString::fromLatin1(key)).value_or(false); }
};

TEST(LaunchDecision, WithoutWizardMarksSetupFinishedAndOpensSettingsOnlyUnpaired)
{
    for (const bool paired : {false, true}) {
        Launch launch;
        launch.server.fakes.preferences->setValue(QStringLiteral("setupStarted"), true);
        launch.server.fakes.preferences->setValue(QStringLiteral("setupDone"), true);
        if (paired)
            launch.server->setPairingKey(QByteArray(32, 'k'));
        decideAndShow(*launch.server, launch.windows, [] { return false; });
        EXPECT_TRUE(launch.flag("setupDone"));
        EXPECT_FALSE(launch.flag("setupStarted"));
        EXPECT_EQ(launch.windows.settingsWindow() != nullptr, !paired);
        EXPECT_EQ(launch.windows.setupWindow(), nullptr);
    }
}

TEST(LaunchDecision, UnfinishedSetupOpensTheWizardWhateverTheRuleSays)
{
    Launch launch;
    launch.server.fakes.preferences->setValue(QStringLiteral("setupStarted"), true);
    decideAndShow(*launch.server, launch.windows, {});
    ASSERT_NE(launch.windows.setupWindow(), nullptr);
    EXPECT_TRUE(launch.windows.setupWindow()->isVisible());
    EXPECT_FALSE(launch.flag("setupDone"));
    EXPECT_TRUE(launch.flag("setupStarted"));
    EXPECT_EQ(launch.windows.settingsWindow(), nullptr);
}

// Opening the helper while it runs starts a copy that replaces the running one: once that
// copy answered and the new one took over, the settings window shows, paired or not, as the
// one way in without a tray. The wizard's relaunch, a launch that found no copy (login) and
// a launch that shows the wizard open no settings.
TEST(LaunchDecision, AReopenShowsTheSettingsOnceTheRunningCopyAnswered)
{
    struct Case {
        const char *what;
        bool needsSetup, relaunched, answered, settledFirst, settings;
    };
    const Case cases[] = {
        {"reopened", false, false, true, false, true},
        {"reopened, the answer before the event loop ran", false, false, true, true, true},
        {"no copy answered", false, false, false, false, false},
        {"the wizard's relaunch", false, true, true, false, false},
        {"the wizard shows alone", true, false, true, false, false},
    };
    for (const Case &c : cases) {
        test::ShellServer server;
        ASSERT_TRUE(test::waitUntil([&] { return server->pairingLoaded(); }));
        server->setPairingKey(QByteArray(32, 'k'));
        Shell shell(*server, {.needsSetup = [&c] { return c.needsSetup; }, .relaunchedBySetup = c.relaunched});
        if (c.settledFirst)
            server.fakes.copies->settle(c.answered);
        shell.finishLaunching();
        if (!c.settledFirst) {
            EXPECT_EQ(shell.windows().settingsWindow(), nullptr) << c.what << ": not before taking over";
            server.fakes.copies->settle(c.answered);
        }
        QWidget *settings = shell.windows().settingsWindow();
        EXPECT_EQ(settings && settings->isVisible(), c.settings) << c.what;
        QWidget *setup = shell.windows().setupWindow();
        EXPECT_EQ(setup && setup->isVisible(), c.needsSetup) << c.what;
    }
}

// The launch decision looks at the pairing only once start-up has looked for the stored
// code: a keyring that answers late does not make a paired helper open its settings.
TEST(LaunchDecision, WaitsUntilTheStoredKeyHasBeenLookedFor)
{
    test::FakeServerPlatform fakes;
    fakes.secrets->put(QStringLiteral("pairing"), QStringLiteral("pairing"), "ABCDEFGH");
    fakes.preferences->setValue(QStringLiteral("setupStarted"), true);
    fakes.preferences->setValue(QStringLiteral("setupDone"), true);
    auto keyring = std::make_shared<GatedSecretStore>(fakes.secrets);
    keyring->close();
    ServerPlatform platform = fakes.platform();
    platform.secrets = keyring;
    Server server(platform);
    Shell shell(server, {});
    const auto decided = [&] { return !fakes.preferences->boolean(QStringLiteral("setupStarted")).value_or(true); };

    shell.finishLaunching();
    ASSERT_TRUE(test::waitUntil([&] { return keyring->waiting() == 1; }));
    EXPECT_FALSE(decided());

    keyring->open();
    ASSERT_TRUE(test::waitUntil(decided));
    EXPECT_TRUE(server.paired());
    EXPECT_EQ(shell.windows().settingsWindow(), nullptr) << "paired: no settings window";
    EXPECT_FALSE(keyring->calledOnMainThread());
}

} // namespace
} // namespace kest
