#include "server/link_rig.h"
#include "server/recording_link.h"
#include "server/startup/journal_platform.h"

#include "protocol/pairing.h"
#include "platform/keychain.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

// The helper's start-up: its order, its timers, and starting without a pairing code.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

// A server started by a test, with the file services its start-up rebuilds the sidebar
// from; the server deletes its own timers when it ends.
struct StartedServer {
    explicit StartedServer(ServerPlatform platform)
    {
        if (!platform.files.volumes)
            platform.files = files.services(); // the sidebar is rebuilt at start-up
        server = std::make_unique<Server>(std::move(platform));
    }
    Server *operator->() const { return server.get(); }
    FakeFileServices files;
    std::unique_ptr<Server> server;
};

TEST(StartUp, ConstructionLoadsTheKeyAndUsageThenStartRunsEveryStepInOrder)
{
    JournalPlatform j;
    StartedServer s(j.platform());
    EXPECT_EQ(*j.journal, (QStringList{"keychain pairing", "preference pairingCode", "preference usage"}));
    j.journal->clear();

    j.watchTimers(*s.server);
    s->start();
    EXPECT_EQ(*j.journal, (QStringList{
                              "other copies",
                              "wallpaper",
                              "calendar", // asked whether access was granted; nothing requested
                              "timer 300",
                              "wifi rescan",
                              "bookmarks",
                              "timer 60",
                              "browse _morvanel._tcp",
                              "timer 60",
                              "timer 2",
                              "timer 5",
                              "timer 300",
                              "timer 60",
                              "observe applicationLaunched",
                              "observe applicationTerminated",
                              "observe applicationActivated",
                              "observe mountsChanged",
                              "timer 30",
                          }));
    // The application scan and the sidebar rebuild run on workers.
    EXPECT_TRUE(waitUntil([&] { return j.workspace->scans() == 1 && !s->desktop().isEmpty(); }));
    // The sources now reach the tablets through the server.
    RecordingLink link(*s.server);
    s->extrasSource().send(msg::Pong{});
    EXPECT_EQ(link.sent("pong").size(), 1);
}

TEST(StartUp, TimersRepeatPreciselyAndFirstFireOnePeriodAfterStart)
{
    FakeServerPlatform fakes;
    ServerPlatform platform = fakes.platform();
    platform.discovery = nullptr; // the recording link stays the only one
    StartedServer s(platform);
    RecordingLink link(*s.server);
    s->setClients(1);
    QElapsedTimer sinceStart;
    sinceStart.start();
    s->start();

    QList<int> periods;
    for (const QTimer *timer : s->timers()) {
        periods.append(timer->interval() / 1000);
        EXPECT_TRUE(timer->isActive());
        EXPECT_FALSE(timer->isSingleShot());
        EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
        // Started during start() at the earliest, so at most the time since then has
        // passed of its first period, however long start() took (1 ms for rounding).
        EXPECT_GE(timer->remainingTime(), timer->interval() - sinceStart.elapsed() - 1) << "not due at start";
    }
    EXPECT_EQ(periods, (QList<int>{300, 60, 60, 2, 5, 300, 60, 30}));

    // Start-up itself pushes no status, storage or batteries; the 2 s timer does.
    spin(1500ms);
    EXPECT_TRUE(link.sent("status").isEmpty());
    EXPECT_TRUE(link.sent("storage").isEmpty());
    EXPECT_TRUE(link.sent("batteries").isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !link.sent("status").isEmpty(); }, 10s));
}

TEST(StartUp, KeyFromTheKeychainElseFromAnOlderHelpersPreference)
{
    struct Case {
        const char *keychain;
        const char *preference;
        const char *keyOf;
    };
    for (const Case c : {Case{"ABCDEFGH", "JKMNPQRS", "ABCDEFGH"}, Case{nullptr, "jkmn-pqrs", "JKMNPQRS"},
                         Case{nullptr, nullptr, nullptr}}) {
        FakeServerPlatform fakes;
        if (c.keychain)
            fakes.secrets->secrets.insert(QString::fromLatin1(Keychain::pairingAccount), c.keychain);
        if (c.preference)
            fakes.preferences->setValue(QString::fromLatin1(prefkey::pairingCode), QString::fromLatin1(c.preference));
        const Server server(fakes.platform());
        if (c.keyOf)
            EXPECT_EQ(server.pairingKey(), Pairing::deriveKey(QString::fromLatin1(c.keyOf))) << c.keyOf;
        else
            EXPECT_FALSE(server.paired());
        // Read, never written or removed at start-up.
        EXPECT_EQ(fakes.preferences->contains(QString::fromLatin1(prefkey::pairingCode)), c.preference != nullptr);
    }
}

TEST(StartUp, WithoutAPairingCodeEverythingStartsAndNoLinkIsMade)
{
    FakeServerPlatform fakes;
    fakes.discovery->advertise(tabletEndpoint(QStringLiteral("tablet")), std::nullopt);
    StartedServer s(fakes.platform());
    s->start();
    EXPECT_EQ(s->timers().size(), 8);
    EXPECT_TRUE(s->browser());
    ASSERT_TRUE(waitUntil([&] { return s->browser()->results().size() == 1; }));
    spin(100ms);
    EXPECT_TRUE(s->links().isEmpty());
    EXPECT_TRUE(fakes.discovery->resolutions().isEmpty()) << "not even looked up";
    EXPECT_EQ(fakes.copies->asked, 1);
}

} // namespace
} // namespace kest
