#include "server/link_rig.h"

#include "build_settings.h"
#include "fakes/fake_connection.h"
#include "fakes/gated_secret_store.h"
#include "platform/preference_keys.h"
#include "support/wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kest {
namespace {

// A code is applied once its keychain calls and its derivation have run off the main thread;
// under the sanitizers with other suites beside it that took over 5 s.
constexpr std::chrono::seconds keychainAndDerivation{30};

using namespace std::chrono_literals;
using namespace test;

const QString pairingAccount = QStringLiteral("pairing");
const QString pairingPreference = QString::fromLatin1(prefkey::pairingCode);

TEST(PairingCode, CodeThatIsNotEightCharactersChangesNothing)
{
    FakeServerPlatform fakes;
    fakes.preferences->setValue(pairingPreference, QStringLiteral("ABCDEFGH"));
    auto server = makeLinkServer(fakes.platform());
    server->setPairingKey(testKey("ABCDEFGH"));
    const Endpoint endpoint = tabletEndpoint(QStringLiteral("tablet"));
    auto *link = new Wire(std::make_shared<FakeConnection>(), server.get());
    server->insertLink(endpoint, link);
    QSignalSpy keyChanges(server.get(), &Server::pairingKeyChanged);

    for (const QString &typed : {QStringLiteral("ABCDEFG"), QStringLiteral("abcd-efgh ij"), QString()})
        server->setPairingCode(typed);

    EXPECT_TRUE(fakes.secrets->items().isEmpty());
    EXPECT_TRUE(fakes.preferences->contains(pairingPreference));
    EXPECT_EQ(keyChanges.size(), 0);
    EXPECT_EQ(server->links().value(endpoint), link);
}

TEST(PairingCode, TabletSeenBeforeACodeIsConnectedOnceOneIsEnteredAndTheSameCodeRebuildsTheLink)
{
    FakeServerPlatform fakes;
    auto server = makeLinkServer(fakes.platform());
    // Left by an older helper after this one read its preferences at start-up.
    fakes.preferences->setValue(pairingPreference, QStringLiteral("OLDCODE2"));
    PskTablet tablet(opensslKeyHex("ABCDEFGH", build::pairingSalt));
    ASSERT_TRUE(tablet.listening());
    fakes.discovery->advertise(tabletEndpoint(QStringLiteral("tablet")), addressOf(tablet));
    server->startBrowsing();
    spin(300ms);
    EXPECT_TRUE(server->links().isEmpty()) << "no link without a code";
    EXPECT_FALSE(server->paired());

    server->setPairingCode(QStringLiteral(" abcd-efgh "));
    ASSERT_TRUE(waitUntil([&] { return server->paired(); }, keychainAndDerivation));
    EXPECT_EQ(fakes.secrets->value(QStringLiteral("pairing"), pairingAccount), QByteArray("ABCDEFGH"));
    EXPECT_FALSE(fakes.preferences->contains(pairingPreference));
    EXPECT_EQ(server->pairingKey(), Pairing::deriveKey(u"ABCDEFGH"));
    ASSERT_TRUE(waitUntil([&] { return readied(tablet, 1); }, 10s));
    EXPECT_EQ(server->clients(), 1);

    QSignalSpy clientChanges(server.get(), &Server::clientsChanged);
    server->setPairingCode(QStringLiteral("ABCDEFGH"));
    ASSERT_TRUE(waitUntil([&] { return tablet.handshakes().size() == 2 && server->clients() == 1; }, 10s));
    EXPECT_EQ(clientChanges.size(), 2);
    EXPECT_TRUE(fakes.log->lines.isEmpty());
}

TEST(PairingCode, CodeTheKeychainRefusesStillWorksForThisRunAndIsStoredNowhere)
{
    FakeServerPlatform fakes;
    fakes.secrets->failStores = true;
    fakes.secrets->failStatus = -7;
    fakes.preferences->setValue(pairingPreference, QStringLiteral("OLDCODE2"));
    auto server = makeLinkServer(fakes.platform());
    server->setPairFailed(true);

    server->setPairingCode(QStringLiteral("abcdefgh"));
    ASSERT_TRUE(waitUntil([&] { return server->paired(); }, keychainAndDerivation));
    EXPECT_FALSE(server->pairFailed());
    EXPECT_TRUE(fakes.secrets->items().isEmpty());
    EXPECT_FALSE(fakes.preferences->contains(pairingPreference));
    ASSERT_EQ(fakes.log->lines.size(), 1);
    EXPECT_EQ(fakes.log->lines.first(), QStringLiteral("Ormelin: 키체인 저장 실패 -7"));
}

// A keyring that waits (an unlock prompt, a slow service) holds neither the windows nor the
// tray: the keychain and the key derivation run off the main thread, and of codes typed
// meanwhile the last one entered is applied.
TEST(PairingCode, TheKeychainIsWaitedForOffTheMainThreadAndTheLastCodeWins)
{
    FakeServerPlatform fakes;
    auto keyring = std::make_shared<GatedSecretStore>(fakes.secrets);
    ServerPlatform platform = fakes.platform();
    platform.secrets = keyring;
    auto server = makeLinkServer(platform);
    ASSERT_TRUE(waitUntil([&] { return server->pairingLoaded(); }));
    QSignalSpy keyChanges(server.get(), &Server::pairingKeyChanged);

    keyring->close();
    for (const QString &typed : {QStringLiteral("ABCD-EFGH"), QStringLiteral("jkmn pqrs"), QStringLiteral("TUVW-XYZ2")})
        server->setPairingCode(typed);
    ASSERT_TRUE(waitUntil([&] { return keyring->waiting() == 1; }));
    EXPECT_FALSE(server->paired()) << "nothing is applied before the keychain answers";

    keyring->open();
    ASSERT_TRUE(waitUntil([&] { return server->paired(); }, keychainAndDerivation));
    // The outcomes of the earlier codes came back first, and were dropped.
    EXPECT_EQ(keyChanges.size(), 1);
    EXPECT_EQ(server->pairingKey(), Pairing::deriveKey(u"TUVWXYZ2"));
    EXPECT_EQ(fakes.secrets->value(QStringLiteral("pairing"), pairingAccount), QByteArray("TUVWXYZ2"));
    EXPECT_FALSE(keyring->calledOnMainThread());
}

} // namespace
} // namespace kest
