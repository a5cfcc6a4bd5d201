#include "server/link_rig.h"

#include "build_settings.h"
#include "fakes/fake_connection.h"
#include "platform/preference_keys.h"
#include "support/wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kest {
namespace {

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

    EXPECT_TRUE(fakes.secrets->secrets.isEmpty());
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
    EXPECT_EQ(fakes.secrets->secrets.value(pairingAccount), QByteArray("ABCDEFGH"));
    EXPECT_FALSE(fakes.preferences->contains(pairingPreference));
    EXPECT_EQ(server->pairingKey(), Pairing::deriveKey(u"ABCDEFGH"));
    ASSERT_TRUE(waitUntil([&] { return readied(tablet, 1); }, 10s));
    EXPECT_EQ(server->clients(), 1);

    QSignalSpy clientChanges(server.get(), &Server::clientsChanged);
    server->setPairingCode(QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(server->clients(), 0);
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
    EXPECT_TRUE(server->paired());
    EXPECT_FALSE(server->pairFailed());
    EXPECT_TRUE(fakes.secrets->secrets.isEmpty());
    EXPECT_FALSE(fakes.preferences->contains(pairingPreference));
    ASSERT_EQ(fakes.log->lines.size(), 1);
    EXPECT_EQ(fakes.log->lines.first(), QStringLiteral("Ormelin: 키체인 저장 실패 -7"));
}

} // namespace
} // namespace kest
