#include "platform/linux/libsecret_store.h"

#include "fakes/fake_system_log.h"
#include "platform/keychain.h"
#include "support/secret_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kest {
namespace {

constexpr char service[] = "com.tarnex.morvanel.nas";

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
    EXPECT_EQ(store.read(nas, UnlockPrompt::allowed).secret, korean);
}

TEST(LibsecretStore, SecondStoreReplacesTheItemInPlace)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));

    ASSERT_TRUE(store.store(pairingItem(), "ABCDEFGH").stored);
    ASSERT_TRUE(store.store(pairingItem(), "MX4P9TWZ").stored);

    EXPECT_EQ(itemsOf("pairing").items, 1);
    EXPECT_EQ(store.read(pairingItem(), UnlockPrompt::allowed).secret, QByteArray("MX4P9TWZ"));
}

TEST(LibsecretStore, ItemsWithoutAKindAreFoundOnlyAsSuch)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));

    // Bytes that are no valid UTF-8 come back exactly; judging them is the
    // caller's job.
    storeWithSecretTool("bad", "\xff\xfe");
    EXPECT_EQ(store.read({QString(), QStringLiteral("bad")}, UnlockPrompt::allowed).secret, QByteArray("\xff\xfe"));
    EXPECT_EQ(store.read({QStringLiteral("nas-password"), QStringLiteral("bad")}, UnlockPrompt::allowed).secret, std::nullopt)
        << "an item without a kind is no item of a kind";

    // And an item with a kind is no item without one.
    ASSERT_TRUE(store.store({QStringLiteral("nas-token"), QStringLiteral("did-bob")}, "token").stored);
    EXPECT_EQ(store.read({QString(), QStringLiteral("did-bob")}, UnlockPrompt::allowed).secret, std::nullopt);

    EXPECT_EQ(store.read({QStringLiteral("nas-password"), QStringLiteral("never-saved")}, UnlockPrompt::allowed).secret, std::nullopt);
    EXPECT_EQ(store.read({QString(), QStringLiteral("never-saved")}, UnlockPrompt::allowed).secret, std::nullopt);
    // The same account under another service is another secret.
    EXPECT_EQ(LibsecretStore(QStringLiteral("other.service")).read({QString(), QStringLiteral("bad")}, UnlockPrompt::allowed).secret,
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
    EXPECT_EQ(store.read(token, UnlockPrompt::allowed).secret, std::nullopt);
    EXPECT_EQ(store.read(password, UnlockPrompt::allowed).secret, QByteArray("password"));
    EXPECT_EQ(store.read({QString(), QStringLiteral("did-admin")}, UnlockPrompt::allowed).secret, QByteArray("older"));

    store.remove({QString(), QStringLiteral("did-admin")});
    EXPECT_EQ(store.read({QString(), QStringLiteral("did-admin")}, UnlockPrompt::allowed).secret, std::nullopt);
    EXPECT_EQ(store.read(password, UnlockPrompt::allowed).secret, QByteArray("password"));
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

    EXPECT_EQ(keychain.read(SecretKind::pairing, pairing).text, QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(keychain.read(SecretKind::nasPassword, pairing).text, QStringLiteral("user pairing's password"));
    EXPECT_EQ(keychain.read(SecretKind::nasToken, bobsToken).text, QStringLiteral("bob's token"));
    EXPECT_EQ(keychain.read(SecretKind::nasPassword, bobsToken).text, QStringLiteral("user did-bob's password"));
    EXPECT_EQ(lookup("pairing", "pairing"), QByteArray("ABCDEFGH"));
    EXPECT_EQ(lookup("did-bob", "nas-token"), QByteArray("bob's token"));

    // The NAS asks bob for a code again: his token goes, user did-bob's password stays.
    keychain.remove(SecretKind::nasToken, bobsToken);
    EXPECT_EQ(keychain.read(SecretKind::nasToken, bobsToken).text, std::nullopt);
    EXPECT_EQ(keychain.read(SecretKind::nasPassword, bobsToken).text, QStringLiteral("user did-bob's password"));
    EXPECT_EQ(keychain.read(SecretKind::pairing, pairing).text, QStringLiteral("ABCDEFGH"));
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

    EXPECT_EQ(keychain.read(SecretKind::pairing, QStringLiteral("pairing")).text, QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(keychain.read(SecretKind::nasPassword, QStringLiteral("admin")).text, QStringLiteral("pw"));
    EXPECT_EQ(keychain.read(SecretKind::nasToken, QStringLiteral("did-admin")).text, QStringLiteral("TOKEN"));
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
    EXPECT_EQ(keychain.read(SecretKind::pairing, QStringLiteral("pairing")).text, QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(keychain.read(SecretKind::nasToken, QStringLiteral("admin")).text, std::nullopt);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(LibsecretStore, WithoutASessionBusEveryCallFailsCleanly)
{
    KEST_IN_SECRET_SESSION("nobus");
    LibsecretStore store(QString::fromLatin1(service));

    const SecretStore::Outcome outcome = store.store(pairingItem(), "ABCDEFGH");
    EXPECT_FALSE(outcome.stored);
    // No answer is a failure, never "nothing stored".
    for (const SecretId &item : {pairingItem(), SecretId{QString(), QStringLiteral("pairing")}}) {
        const SecretRead read = store.read(item, UnlockPrompt::allowed);
        EXPECT_TRUE(read.failed) << item.kind.toStdString();
        EXPECT_EQ(read.secret, std::nullopt);
    }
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
    // No answer is a failure, never "nothing stored".
    for (const SecretId &item : {pairingItem(), SecretId{QString(), QStringLiteral("pairing")}}) {
        const SecretRead read = store.read(item, UnlockPrompt::allowed);
        EXPECT_TRUE(read.failed) << item.kind.toStdString();
        EXPECT_EQ(read.secret, std::nullopt);
    }
    store.remove(pairingItem());
    store.remove({QString(), QStringLiteral("pairing")});
    EXPECT_LT(clock.elapsed(), 15000);
}

} // namespace
} // namespace kest
