#include "platform/linux/libsecret_store.h"

#include "fakes/fake_system_log.h"
#include "platform/keychain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kest {
namespace {

constexpr char service[] = "com.tarnex.morvanel.nas";

// Each test runs itself a second time inside secret-session.sh, against a
// private Secret Service; the first run only checks that the second passed.
bool insideSession()
{
    return qEnvironmentVariableIsSet("KEST_SECRET_SESSION");
}

int runInSession(const char *mode)
{
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KEST_SECRET_SESSION"), QString::fromLatin1(mode));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("sh"),
                {QStringLiteral(KEST_TEST_DATA "/secret-session.sh"), QString::fromLatin1(mode),
                 QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                 QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromLatin1(test->test_suite_name()),
                          QString::fromLatin1(test->name()))});
    if (!child.waitForFinished(100000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

#define KEST_IN_SECRET_SESSION(mode)                \
    if (!insideSession()) {                         \
        EXPECT_EQ(runInSession(mode), 0);           \
        return;                                     \
    }

// secret-tool, libsecret's own command-line client, as the independent reader
// and writer.
QByteArray secretTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    tool.waitForFinished(20000);
    return tool.readAllStandardOutput();
}

// secret-tool's lookup by attributes; with a kind, only items of that kind match.
QByteArray lookup(const char *account, const char *kind = nullptr)
{
    QStringList arguments{QStringLiteral("lookup"), QStringLiteral("service"), QString::fromLatin1(service),
                          QStringLiteral("account"), QString::fromUtf8(account)};
    if (kind)
        arguments << QStringLiteral("kind") << QString::fromLatin1(kind);
    return secretTool(arguments);
}

// Every item of the account, whatever its other attributes, as secret-tool lists them: how
// many, and their attribute lines (which it writes to its error output).
struct Listing {
    qsizetype items = 0;
    QByteArray attributes;
};

Listing itemsOf(const char *account)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--unlock"), QStringLiteral("service"),
                QString::fromLatin1(service), QStringLiteral("account"), QString::fromUtf8(account)});
    tool.waitForFinished(20000);
    return {(QByteArray("\n") + tool.readAllStandardOutput()).count("\n[/"), tool.readAllStandardError()};
}

void storeWithSecretTool(const char *account, const QByteArray &secret)
{
    secretTool({QStringLiteral("store"), QStringLiteral("--label=x"), QStringLiteral("service"),
                QString::fromLatin1(service), QStringLiteral("account"), QString::fromUtf8(account)},
               secret);
}

SecretId pairingItem()
{
    return {QStringLiteral("pairing"), QStringLiteral("pairing")};
}

TEST(LibsecretStore, StoredSecretsReachTheKeyringByteForByteWithTheirKind)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));

    ASSERT_TRUE(store.store(pairingItem(), "ABCDEFGH").stored);
    EXPECT_EQ(lookup("pairing", "pairing"), QByteArray("ABCDEFGH"));
    EXPECT_EQ(lookup("pairing"), QByteArray("ABCDEFGH")) << "a lookup without the kind finds it too";

    const QByteArray korean = QStringLiteral("키체인 비밀 ✓").toUtf8();
    const SecretId nas{QStringLiteral("nas-password"), QStringLiteral("나스")};
    ASSERT_TRUE(store.store(nas, korean).stored);
    EXPECT_EQ(lookup("나스", "nas-password"), korean);
    EXPECT_EQ(store.read(nas), korean);
}

TEST(LibsecretStore, SecondStoreReplacesTheItemInPlace)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));

    ASSERT_TRUE(store.store(pairingItem(), "ABCDEFGH").stored);
    ASSERT_TRUE(store.store(pairingItem(), "MX4P9TWZ").stored);

    EXPECT_EQ(itemsOf("pairing").items, 1);
    EXPECT_EQ(store.read(pairingItem()), QByteArray("MX4P9TWZ"));
}

TEST(LibsecretStore, ItemsWithoutAKindAreFoundOnlyAsSuch)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));

    // Bytes that are no valid UTF-8 come back exactly; judging them is the
    // caller's job.
    storeWithSecretTool("bad", "\xff\xfe");
    EXPECT_EQ(store.read({QString(), QStringLiteral("bad")}), QByteArray("\xff\xfe"));
    EXPECT_EQ(store.read({QStringLiteral("nas-password"), QStringLiteral("bad")}), std::nullopt)
        << "an item without a kind is no item of a kind";

    // And an item with a kind is no item without one.
    ASSERT_TRUE(store.store({QStringLiteral("nas-token"), QStringLiteral("did-bob")}, "token").stored);
    EXPECT_EQ(store.read({QString(), QStringLiteral("did-bob")}), std::nullopt);

    EXPECT_EQ(store.read({QStringLiteral("nas-password"), QStringLiteral("never-saved")}), std::nullopt);
    EXPECT_EQ(store.read({QString(), QStringLiteral("never-saved")}), std::nullopt);
    // The same account under another service is another secret.
    EXPECT_EQ(LibsecretStore(QStringLiteral("other.service")).read({QString(), QStringLiteral("bad")}),
              std::nullopt);
}

TEST(LibsecretStore, RemoveDeletesThatItemOnly)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));

    const SecretId token{QStringLiteral("nas-token"), QStringLiteral("did-admin")};
    const SecretId password{QStringLiteral("nas-password"), QStringLiteral("did-admin")};
    // First: an item written with fewer attributes replaces any item that has them all.
    storeWithSecretTool("did-admin", "older");
    ASSERT_TRUE(store.store(token, "token").stored);
    ASSERT_TRUE(store.store(password, "password").stored);
    ASSERT_EQ(itemsOf("did-admin").items, 3);

    store.remove(token);
    EXPECT_EQ(store.read(token), std::nullopt);
    EXPECT_EQ(store.read(password), QByteArray("password"));
    EXPECT_EQ(store.read({QString(), QStringLiteral("did-admin")}), QByteArray("older"));

    store.remove({QString(), QStringLiteral("did-admin")});
    EXPECT_EQ(store.read({QString(), QStringLiteral("did-admin")}), std::nullopt);
    EXPECT_EQ(store.read(password), QByteArray("password"));
    EXPECT_EQ(itemsOf("did-admin").items, 1);

    store.remove(token);
    store.remove({QStringLiteral("pairing"), QStringLiteral("never-saved")});
}

// The keychain on the real keyring: NAS users whose names are the pairing account and
// another user's token account, and items written by the helper before kinds existed.
TEST(KeychainOnAKeyring, NASUsersNamedLikeOtherSecretsKeepTheirOwn)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));
    FakeSystemLog log;
    const Keychain keychain(store, log);
    const QString pairing = QStringLiteral("pairing");
    const QString bobsToken = Keychain::tokenAccount(QStringLiteral("bob"));

    keychain.save(SecretKind::pairing, pairing, QStringLiteral("ABCDEFGH"));
    keychain.save(SecretKind::nasPassword, pairing, QStringLiteral("user pairing's password"));
    keychain.save(SecretKind::nasToken, bobsToken, QStringLiteral("bob's token"));
    keychain.save(SecretKind::nasPassword, bobsToken, QStringLiteral("user did-bob's password"));

    EXPECT_EQ(keychain.read(SecretKind::pairing, pairing), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(keychain.read(SecretKind::nasPassword, pairing), QStringLiteral("user pairing's password"));
    EXPECT_EQ(keychain.read(SecretKind::nasToken, bobsToken), QStringLiteral("bob's token"));
    EXPECT_EQ(keychain.read(SecretKind::nasPassword, bobsToken), QStringLiteral("user did-bob's password"));
    EXPECT_EQ(lookup("pairing", "pairing"), QByteArray("ABCDEFGH"));
    EXPECT_EQ(lookup("did-bob", "nas-token"), QByteArray("bob's token"));

    // The NAS asks bob for a code again: his token goes, user did-bob's password stays.
    keychain.remove(SecretKind::nasToken, bobsToken);
    EXPECT_EQ(keychain.read(SecretKind::nasToken, bobsToken), std::nullopt);
    EXPECT_EQ(keychain.read(SecretKind::nasPassword, bobsToken), QStringLiteral("user did-bob's password"));
    EXPECT_EQ(keychain.read(SecretKind::pairing, pairing), QStringLiteral("ABCDEFGH"));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(KeychainOnAKeyring, ItemsOfAnOlderHelperAreReadAndWrittenAgainWithTheirKind)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));
    FakeSystemLog log;
    const Keychain keychain(store, log);
    // As the helper wrote them before: service and account only.
    storeWithSecretTool("pairing", "ABCDEFGH");
    storeWithSecretTool("admin", "pw");
    storeWithSecretTool("did-admin", "TOKEN");

    EXPECT_EQ(keychain.read(SecretKind::pairing, QStringLiteral("pairing")), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(keychain.read(SecretKind::nasPassword, QStringLiteral("admin")), QStringLiteral("pw"));
    EXPECT_EQ(keychain.read(SecretKind::nasToken, QStringLiteral("did-admin")), QStringLiteral("TOKEN"));
    for (const auto &[account, kind] : {std::pair{"pairing", "pairing"}, std::pair{"admin", "nas-password"},
                                        std::pair{"did-admin", "nas-token"}}) {
        const Listing listing = itemsOf(account);
        EXPECT_EQ(listing.items, 1) << account;
        EXPECT_TRUE(listing.attributes.contains(QByteArray("attribute.kind = ") + kind)) << listing.attributes.constData();
    }
    EXPECT_EQ(lookup("pairing", "pairing"), QByteArray("ABCDEFGH"));
    EXPECT_EQ(lookup("admin", "nas-password"), QByteArray("pw"));
    EXPECT_EQ(lookup("did-admin", "nas-token"), QByteArray("TOKEN"));

    // Read again, now from the items with a kind; a missing kind reads as none.
    EXPECT_EQ(keychain.read(SecretKind::pairing, QStringLiteral("pairing")), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(keychain.read(SecretKind::nasToken, QStringLiteral("admin")), std::nullopt);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(LibsecretStore, WithoutASessionBusEveryCallFailsCleanly)
{
    KEST_IN_SECRET_SESSION("nobus");
    LibsecretStore store(QString::fromLatin1(service));

    const SecretStore::Outcome outcome = store.store(pairingItem(), "ABCDEFGH");
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(store.read(pairingItem()), std::nullopt);
    EXPECT_EQ(store.read({QString(), QStringLiteral("pairing")}), std::nullopt);
    store.remove(pairingItem());
    store.remove({QString(), QStringLiteral("pairing")});
}

TEST(LibsecretStore, AServiceThatNeverAnswersIsGivenUpOnAfterTheLimit)
{
    KEST_IN_SECRET_SESSION("silent");
    LibsecretStore store(QString::fromLatin1(service), std::chrono::milliseconds(500));

    // D-Bus itself would wait 25 s per call; the limit ends each call long
    // before that.
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(store.store(pairingItem(), "ABCDEFGH").stored);
    EXPECT_EQ(store.read(pairingItem()), std::nullopt);
    EXPECT_EQ(store.read({QString(), QStringLiteral("pairing")}), std::nullopt);
    store.remove(pairingItem());
    store.remove({QString(), QStringLiteral("pairing")});
    EXPECT_LT(clock.elapsed(), 15000);
}

} // namespace
} // namespace kest
