#include "platform/keychain.h"

#include "fakes/fake_secret_store.h"
#include "fakes/fake_system_log.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

struct KeychainTest : ::testing::Test {
    FakeSecretStore store;
    FakeSystemLog log;
    Keychain keychain{store, log};
};

TEST_F(KeychainTest, SavedTextReadsBackUnchangedUnderItsKind)
{
    for (const QString &value :
         {QStringLiteral("ABCDEFGH"), QStringLiteral("키체인 비밀번호"),
          QStringLiteral("\U0001F511 p\u00e4ss"), QStringLiteral("\ufeffbom"), QString()}) {
        keychain.save(SecretKind::nasPassword, QStringLiteral("nas-user"), value);
        EXPECT_EQ(keychain.read(SecretKind::nasPassword, QStringLiteral("nas-user")).text, value) << value.toStdString();
    }
    EXPECT_EQ(store.items().size(), 1);
    EXPECT_TRUE(store.contains(QStringLiteral("nas-password"), QStringLiteral("nas-user")));
    EXPECT_EQ(keychain.read(SecretKind::nasToken, QStringLiteral("nas-user")).text, std::nullopt);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(KeychainTest, BytesThatAreNotUtf8ReadAsNone)
{
    const QByteArray bad[] = {"\xff\xfe", "ok\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xe2\x82"};
    for (const QByteArray &bytes : bad) {
        store.put(QStringLiteral("nas-password"), QStringLiteral("bad"), bytes);
        EXPECT_EQ(keychain.read(SecretKind::nasPassword, QStringLiteral("bad")).text, std::nullopt) << bytes.toHex().constData();
    }
}

TEST_F(KeychainTest, MissingAndRemovedItemsReadAsNone)
{
    EXPECT_EQ(keychain.read(SecretKind::pairing, QStringLiteral("pairing")).text, std::nullopt);
    keychain.save(SecretKind::nasToken, QStringLiteral("did-admin"), QStringLiteral("token"));
    keychain.save(SecretKind::nasPassword, QStringLiteral("did-admin"), QStringLiteral("password"));
    keychain.remove(SecretKind::nasToken, QStringLiteral("did-admin"));
    EXPECT_EQ(keychain.read(SecretKind::nasToken, QStringLiteral("did-admin")).text, std::nullopt);
    EXPECT_EQ(keychain.read(SecretKind::nasPassword, QStringLiteral("did-admin")).text, QStringLiteral("password"));
    keychain.remove(SecretKind::nasToken, QStringLiteral("did-admin"));
    EXPECT_TRUE(log.lines.isEmpty());
}

// An older helper gave its items no kind: each is read once as the kind asked for, then
// lives on as an item of that kind.
TEST_F(KeychainTest, AnOlderItemIsTakenOverByTheKindThatReadsIt)
{
    store.put(QString(), QStringLiteral("pairing"), "ABCDEFGH");
    EXPECT_EQ(keychain.read(SecretKind::pairing, QStringLiteral("pairing")).text, QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(store.items(), (QMap<FakeSecretStore::Key, QByteArray>{{{"pairing", "pairing"}, "ABCDEFGH"}}));

    // An item of the kind comes first; the older one is then left alone.
    store.put(QString(), QStringLiteral("admin"), "older");
    store.put(QStringLiteral("nas-password"), QStringLiteral("admin"), "newer");
    EXPECT_EQ(keychain.read(SecretKind::nasPassword, QStringLiteral("admin")).text, QStringLiteral("newer"));
    EXPECT_EQ(store.value(QString(), QStringLiteral("admin")), QByteArray("older"));

    // When the item of the kind cannot be written, the older one stays to be read again.
    store.failStores = true;
    store.failStatus = -4;
    store.put(QString(), QStringLiteral("did-admin"), "TOKEN");
    EXPECT_EQ(keychain.read(SecretKind::nasToken, QStringLiteral("did-admin")).text, QStringLiteral("TOKEN"));
    EXPECT_EQ(store.value(QString(), QStringLiteral("did-admin")), QByteArray("TOKEN"));
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("Ormelin: 키체인 저장 실패 -4")});
}

// A read the store did not answer says nothing about what it holds: it is not "none", the
// older item is not looked for, and nothing is written. A keyring that failed once may answer
// the next call, and an older item read then would replace the current value.
TEST_F(KeychainTest, AFailedReadIsNoMissingItemAndWritesNothing)
{
    struct Case {
        const char *name;
        bool current;               // an item of the kind is stored beside the older one
        QSet<QString> failingKinds; // "pairing": the kind's read; "": the older item's
        int reads;                  // reads made
    };
    const Case cases[] = {
        {"the kind's read fails", true, {QStringLiteral("pairing")}, 1},
        {"no item of the kind, its read fails", false, {QStringLiteral("pairing")}, 1},
        {"no item of the kind, the older item's read fails", false, {QString()}, 2},
    };
    for (const Case &c : cases) {
        FakeSecretStore secrets;
        FakeSystemLog lines;
        secrets.put(QString(), QStringLiteral("pairing"), "OLDERONE");
        if (c.current)
            secrets.put(QStringLiteral("pairing"), QStringLiteral("pairing"), "CURRENT1");
        const auto before = secrets.items();
        secrets.failReads(c.failingKinds);

        const KeychainRead read = Keychain(secrets, lines).read(SecretKind::pairing, QStringLiteral("pairing"));
        EXPECT_TRUE(read.failed) << c.name;
        EXPECT_EQ(read.text, std::nullopt) << c.name;
        EXPECT_EQ(secrets.prompts().size(), c.reads) << c.name;
        EXPECT_EQ(secrets.items(), before) << c.name << ": nothing written, nothing removed";
        EXPECT_TRUE(lines.lines.isEmpty()) << c.name;
    }
}

TEST_F(KeychainTest, FailedSaveLogsTheStatusNeverTheValue)
{
    keychain.save(SecretKind::pairing, QStringLiteral("pairing"), QStringLiteral("ABCDEFGH"));
    store.failStores = true;
    store.failStatus = -25308;
    keychain.save(SecretKind::pairing, QStringLiteral("pairing"), QStringLiteral("MX4P9TWZ"));

    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines.front(), QStringLiteral("Ormelin: 키체인 저장 실패 -25308"));
    EXPECT_FALSE(log.lines.front().contains(QStringLiteral("MX4P9TWZ")));
    // A failed write leaves the earlier value rather than nothing.
    EXPECT_EQ(keychain.read(SecretKind::pairing, QStringLiteral("pairing")).text, QStringLiteral("ABCDEFGH"));

    store.failStatus = 0;
    keychain.save(SecretKind::pairing, QStringLiteral("pairing"), QStringLiteral("MX4P9TWZ"));
    EXPECT_EQ(log.lines.back(), QStringLiteral("Ormelin: 키체인 저장 실패 0"));
}

} // namespace
} // namespace kest
