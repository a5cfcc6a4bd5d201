#include "server/link_rig.h"
#include "server/recording_link.h"
#include "server/startup/journal_platform.h"

#include "build_settings.h"
#include "fakes/gated_secret_store.h"

#include "protocol/pairing.h"
#include "platform/keychain.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QSignalSpy>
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
    // The keychain is read too, but off the main thread (see below).
    EXPECT_EQ(*j.journal, (QStringList{"preference pairingCode", "preference usage"}));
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
        const char *kind; // of the keychain item; "" as an older helper wrote it
        const char *keychain;
        const char *preference;
        const char *keyOf;
    };
    for (const Case c : {Case{"pairing", "ABCDEFGH", "JKMNPQRS", "ABCDEFGH"}, Case{"", "ABCDEFGH", nullptr, "ABCDEFGH"},
                         Case{"nas-password", "ABCDEFGH", nullptr, nullptr}, Case{"", nullptr, "jkmn-pqrs", "JKMNPQRS"},
                         Case{"", nullptr, nullptr, nullptr}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + (c.keyOf ? c.keyOf : "none"));
        FakeServerPlatform fakes;
        if (c.keychain)
            fakes.secrets->put(QString::fromLatin1(c.kind), QStringLiteral("pairing"), c.keychain);
        if (c.preference)
            fakes.preferences->setValue(QString::fromLatin1(prefkey::pairingCode), QString::fromLatin1(c.preference));
        const Server server(fakes.platform());
        ASSERT_TRUE(waitUntil([&] { return server.pairingLoaded(); }));
        if (c.keyOf)
            EXPECT_EQ(server.pairingKey(), Pairing::deriveKey(QString::fromLatin1(c.keyOf)));
        else
            EXPECT_FALSE(server.paired());
        // Read, never written or removed at start-up.
        EXPECT_EQ(fakes.preferences->contains(QString::fromLatin1(prefkey::pairingCode)), c.preference != nullptr);
        if (c.keychain && c.keyOf)
            EXPECT_EQ(fakes.secrets->items(), (QMap<FakeSecretStore::Key, QByteArray>{{{"pairing", "pairing"}, c.keychain}}))
                << "an older item is written again with its kind";
    }
}

// Start-up reads the keychain and derives the key off the main thread; the server counts as
// unpaired until they are done, and the stored key then comes in as a code entered would.
TEST(StartUp, TheStoredKeyArrivesOnceTheKeychainAnswers)
{
    FakeServerPlatform fakes;
    fakes.secrets->put(QStringLiteral("pairing"), QStringLiteral("pairing"), "ABCDEFGH");
    auto keyring = std::make_shared<GatedSecretStore>(fakes.secrets);
    keyring->close();
    ServerPlatform platform = fakes.platform();
    platform.secrets = keyring;
    PskTablet tablet(opensslKeyHex("ABCDEFGH", build::pairingSalt));
    ASSERT_TRUE(tablet.listening());
    fakes.discovery->advertise(tabletEndpoint(QStringLiteral("tablet")), addressOf(tablet));
    auto server = makeLinkServer(platform);
    server->startBrowsing();
    ASSERT_TRUE(waitUntil([&] { return keyring->waiting() == 1 && server->browser()->results().size() == 1; }));
    EXPECT_FALSE(server->pairingLoaded());
    EXPECT_FALSE(server->paired());
    EXPECT_TRUE(server->links().isEmpty()) << "no link before the key";

    QSignalSpy loaded(server.get(), &Server::pairingLoadedChanged);
    keyring->open();
    ASSERT_TRUE(waitUntil([&] { return server->pairingLoaded(); }));
    EXPECT_EQ(server->pairingKey(), Pairing::deriveKey(u"ABCDEFGH"));
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return readied(tablet, 1); }, 10s)) << "the tablet already found is linked";
    EXPECT_FALSE(keyring->calledOnMainThread());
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
