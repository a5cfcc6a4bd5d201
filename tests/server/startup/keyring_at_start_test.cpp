#include "server/link_rig.h"

#include "build_settings.h"
#include "nas/fake_dsm.h"
#include "nas/nas_source.h"
#include "platform/helper_ending.h"
#include "platform/keychain.h"
#include "platform/linux/libsecret_store.h"
#include "platform/linux/secret_service_changes.h"
#include "platform/preference_keys.h"
#include "support/secret_session.h"
#include "support/wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdio>

// The helper against a real Secret Service stand-in on a private bus that answers late: one
// silent for its first 12 s (a keyring that starts late), one locked until the test unlocks
// it. The server links with the stored code and the NAS monitor logs in with its stored
// device token, without a two-step code.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

QJsonObject item(const char *kind, const char *account, const char *secret)
{
    return {{QStringLiteral("attributes"),
             QJsonObject{{QStringLiteral("service"), QString::fromLatin1(Keychain::service)},
                         {QStringLiteral("account"), QString::fromLatin1(account)},
                         {QStringLiteral("kind"), QString::fromLatin1(kind)}}},
            {QStringLiteral("secret"), QString::fromLatin1(secret)}};
}

// What the keyring holds: the pairing code, the NAS password and the NAS's device token.
QProcessEnvironment storedSecrets()
{
    const QJsonArray items{item("pairing", "pairing", "ABCDEFGH"), item("nas-password", "admin", "pw"),
                           item("nas-token", "did-admin", "DEVICE-TRUSTED")};
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("KEST_STANDIN_ITEMS"),
                       QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
    return environment;
}

// The helper's server and a NAS monitor over the session's keyring; the NAS answers only
// with a two-step code or the device token it trusts.
struct KeyringAtStart {
    explicit KeyringAtStart(std::chrono::milliseconds readAgain)
        : tablet(opensslKeyHex("ABCDEFGH", build::pairingSalt))
    {
        secrets = std::make_shared<LibsecretStore>(QString::fromLatin1(Keychain::service));
        ServerPlatform platform = fakes.platform();
        platform.secrets = secrets;
        platform.secretChanges = std::make_shared<SecretServiceChanges>();
        fakes.discovery->advertise(tabletEndpoint(QStringLiteral("tablet")), addressOf(tablet));
        LinkTimings timings;
        timings.storedCodeAgain = readAgain;
        server = makeLinkServer(platform, timings);
        server->startBrowsing();

        dsm.setScenario({{QStringLiteral("twoStep"), true},
                         {QStringLiteral("deviceTokens"), QJsonArray{QStringLiteral("DEVICE-TRUSTED")}}});
        nasPreferences->setValue(QString::fromLatin1(prefkey::nasHost), dsm.address());
        nasPreferences->setValue(QString::fromLatin1(prefkey::nasUser), QStringLiteral("admin"));
        NASSetup setup;
        setup.preferences = nasPreferences;
        setup.secrets = secrets;
        setup.log = fakes.log;
        setup.notifier = fakes.notifier;
        setup.timings.refreshPeriod = 1s;
        setup.timings.utilizationPeriod = 1h;
        nas = std::make_unique<NASSource>(setup);
        twoStepAsked = std::make_unique<QSignalSpy>(nas.get(), &NASSource::needsOTPChanged);
    }

    FakeServerPlatform fakes;
    PskTablet tablet;
    std::shared_ptr<LibsecretStore> secrets;
    std::unique_ptr<Server> server;
    FakeDsm dsm;
    std::shared_ptr<FakePreferences> nasPreferences = std::make_shared<FakePreferences>();
    std::unique_ptr<NASSource> nas;
    std::unique_ptr<QSignalSpy> twoStepAsked;
};

void expectLinkedAndLoggedIn(KeyringAtStart &helper)
{
    EXPECT_TRUE(waitUntil([&] { return readied(helper.tablet, 1); }, 60s))
        << "waited for the tablet's link with the stored code";
    EXPECT_TRUE(waitUntil([&] { return helper.nas->sid().has_value(); }, 60s))
        << "waited for the NAS login; last error: "
        << (helper.nas->info() ? helper.nas->info()->error.value_or(QStringLiteral("none")).toStdString() : "none");
    EXPECT_FALSE(helper.nas->needsOTP());
    EXPECT_EQ(helper.twoStepAsked->count(), 0) << "no two-step code was asked for";
    EXPECT_FALSE(helper.nas->loginBlocked());
}

TEST(KeyringAtStart, AKeyringThatStartsLate)
{
    KEST_IN_SECRET_SESSION("late", storedSecrets());
    KeyringAtStart helper(1s);
    ASSERT_TRUE(helper.tablet.listening());
    ASSERT_TRUE(helper.dsm.running());
    ASSERT_TRUE(waitUntil([&] { return helper.server->pairingLoaded(); }, 30s))
        << "waited for the first read of the stored code";
    EXPECT_FALSE(helper.server->paired()) << "the keyring has not answered yet";
    expectLinkedAndLoggedIn(helper);
}

TEST(KeyringAtStart, AKeyringUnlockedLater)
{
    KEST_IN_SECRET_SESSION("locked", storedSecrets());
    // The timer never reads again here: the keyring's own signal on unlocking does.
    KeyringAtStart helper(1h);
    ASSERT_TRUE(helper.tablet.listening());
    ASSERT_TRUE(helper.dsm.running());
    ASSERT_TRUE(waitUntil([&] { return helper.server->pairingLoaded(); }, 30s))
        << "waited for the first read of the stored code";
    EXPECT_FALSE(helper.server->paired());
    // The NAS monitor's first login met the locked keyring too.
    ASSERT_TRUE(waitUntil([&] { return helper.nas->info().has_value(); }, 30s)) << "waited for the first NAS refresh";
    EXPECT_FALSE(helper.nas->sid().has_value());

    const QDBusMessage unlock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("kest.test.StandIn"), QStringLiteral("Unlock"));
    ASSERT_EQ(QDBusConnection::sessionBus().call(unlock).type(), QDBusMessage::ReplyMessage);
    expectLinkedAndLoggedIn(helper);
}

// The helper ends without waiting on a keyring that takes every call and never answers: the
// start-up read of the pairing code is dropped at once, and a code entered just before is
// given its time to be saved, then dropped with a log line.
TEST(KeyringAtEnd, AKeyringThatNeverAnswersDoesNotHoldTheEnd)
{
    KEST_IN_SECRET_SESSION("silent");
    for (const bool saveQueued : {false, true}) {
        FakeServerPlatform fakes;
        ServerPlatform platform = fakes.platform();
        platform.secrets = std::make_shared<LibsecretStore>(QString::fromLatin1(Keychain::service));
        auto server = std::make_unique<Server>(platform);
        if (saveQueued)
            server->setPairingCode(QStringLiteral("QRSTUVWX"));
        QElapsedTimer clock;
        {
            const HelperEnding ending;
            clock.start();
            server.reset();
        }
        const qint64 took = clock.elapsed();
        RecordProperty(saveQueued ? "endWithSaveQueuedMs" : "endMs", int(took));
        std::printf("end %s: %lld ms\n", saveQueued ? "with a save queued" : "with reads only",
                    static_cast<long long>(took));
        // The keyring's own limit is 5 s a call: only an end that waits for it comes near.
        EXPECT_LT(took, 4500) << "save queued: " << saveQueued;
        EXPECT_EQ(fakes.log->lines.contains(QStringLiteral("Ormelin: 키체인 저장 포기 (끝내는 중에 키체인이 답하지 않음)")),
                  saveQueued)
            << fakes.log->lines.join(QLatin1Char('|')).toStdString();
    }
}

} // namespace
} // namespace kest
