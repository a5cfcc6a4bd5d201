#include "server/link_rig.h"

#include "build_settings.h"
#include "platform/preference_keys.h"
#include "platform/secret_changes.h"
#include "protocol/pairing.h"
#include "support/wait.h"

#include <gtest/gtest.h>

// The stored pairing code when the keychain does not answer at start-up (a keyring locked,
// or not yet started): the preference's code serves meanwhile, and the keychain is read
// again until it answers.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

struct StoredCodeTest : ::testing::Test {
    FakeServerPlatform fakes;
    std::shared_ptr<SecretChanges> changes = std::make_shared<SecretChanges>();
    LinkTimings timings = [] {
        LinkTimings t;
        t.storedCodeAgain = 1h; // only the store's change signals read it again
        return t;
    }();
    std::unique_ptr<Server> server;

    void SetUp() override
    {
        fakes.secrets->put(QStringLiteral("pairing"), QStringLiteral("pairing"), "ABCDEFGH");
        // An older helper's item too: a failed read must not take it over.
        fakes.secrets->put(QString(), QStringLiteral("pairing"), "OLDERONE");
        fakes.secrets->failReads({QStringLiteral("pairing"), QString()});
    }
    void start()
    {
        ServerPlatform platform = fakes.platform();
        platform.secretChanges = changes;
        server = makeLinkServer(platform, timings);
        ASSERT_TRUE(waitUntil([&] { return server->pairingLoaded(); }));
    }
    static std::optional<QByteArray> keyOf(const char16_t *code) { return Pairing::deriveKey(QString::fromUtf16(code)); }
};

TEST_F(StoredCodeTest, WhileTheKeychainFailsThePreferenceServesThenTheKeychainsCodeLinks)
{
    fakes.preferences->setValue(QString::fromLatin1(prefkey::pairingCode), QStringLiteral("MX4P9TWZ"));
    PskTablet tablet(opensslKeyHex("ABCDEFGH", build::pairingSalt));
    ASSERT_TRUE(tablet.listening());
    fakes.discovery->advertise(tabletEndpoint(QStringLiteral("tablet")), addressOf(tablet));
    const auto stored = fakes.secrets->items();
    start();
    server->startBrowsing();
    EXPECT_EQ(server->pairingKey(), keyOf(u"MX4P9TWZ"));
    EXPECT_EQ(fakes.secrets->items(), stored) << "nothing written or taken over after a failed read";

    fakes.secrets->failReads({});
    emit changes->changed();
    ASSERT_TRUE(waitUntil([&] { return server->pairingKey() == keyOf(u"ABCDEFGH"); }));
    EXPECT_TRUE(waitUntil([&] { return readied(tablet, 1); }, 10s)) << "linked with the keychain's code";
    EXPECT_EQ(fakes.secrets->items(), stored);
    EXPECT_TRUE(fakes.preferences->contains(QString::fromLatin1(prefkey::pairingCode)))
        << "the older helper's code goes only once a code is entered";
    // Only the first read may bring up an unlock prompt.
    const QList<UnlockPrompt> prompts = fakes.secrets->prompts();
    ASSERT_GE(prompts.size(), 2);
    EXPECT_EQ(prompts.front(), UnlockPrompt::allowed);
    EXPECT_EQ(prompts.count(UnlockPrompt::allowed), 1);
}

TEST_F(StoredCodeTest, AFailedReadIsTriedAgainOnTheTimerUntilTheKeychainAnswers)
{
    timings.storedCodeAgain = 100ms;
    start();
    EXPECT_FALSE(server->paired()) << "no preference: nothing to link with yet";
    ASSERT_TRUE(waitUntil([&] { return fakes.secrets->prompts().size() >= 3; }))
        << "read again while it fails";
    fakes.secrets->failReads({});
    ASSERT_TRUE(waitUntil([&] { return server->paired(); }));
    EXPECT_EQ(server->pairingKey(), keyOf(u"ABCDEFGH"));
    // Once answered, it is not read again.
    const qsizetype reads = fakes.secrets->prompts().size();
    spin(400ms);
    EXPECT_EQ(fakes.secrets->prompts().size(), reads);
}

TEST_F(StoredCodeTest, ACodeEnteredWhileTheKeychainFailsStays)
{
    start();
    fakes.secrets->failStores = true; // the entered code stays in memory only
    server->setPairingCode(QStringLiteral("QRSTUVWX"));
    ASSERT_TRUE(waitUntil([&] { return server->pairingKey() == keyOf(u"QRSTUVWX"); }));
    fakes.secrets->failReads({});
    emit changes->changed();
    spin(300ms);
    EXPECT_EQ(server->pairingKey(), keyOf(u"QRSTUVWX"));
}

} // namespace
} // namespace kest
