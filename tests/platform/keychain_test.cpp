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

TEST_F(KeychainTest, SavedTextReadsBackUnchanged)
{
    for (const QString &value :
         {QStringLiteral("ABCDEFGH"), QStringLiteral("키체인 비밀번호"),
          QStringLiteral("\U0001F511 p\u00e4ss"), QStringLiteral("\ufeffbom"), QString()}) {
        keychain.save(QStringLiteral("nas-user"), value);
        EXPECT_EQ(keychain.read(QStringLiteral("nas-user")), value) << value.toStdString();
    }
    EXPECT_EQ(store.secrets.size(), 1);
    EXPECT_EQ(store.secrets.value(QStringLiteral("nas-user")), QByteArray());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(KeychainTest, BytesThatAreNotUtf8ReadAsNone)
{
    const QByteArray bad[] = {"\xff\xfe", "ok\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xe2\x82"};
    for (const QByteArray &bytes : bad) {
        store.secrets.insert(QStringLiteral("bad"), bytes);
        EXPECT_EQ(keychain.read(QStringLiteral("bad")), std::nullopt) << bytes.toHex().constData();
    }
}

TEST_F(KeychainTest, MissingAndRemovedAccountsReadAsNone)
{
    EXPECT_EQ(keychain.read(QStringLiteral("pairing")), std::nullopt);
    keychain.save(QStringLiteral("did-admin"), QStringLiteral("token"));
    keychain.remove(QStringLiteral("did-admin"));
    EXPECT_EQ(keychain.read(QStringLiteral("did-admin")), std::nullopt);
    keychain.remove(QStringLiteral("did-admin"));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(KeychainTest, FailedSaveLogsTheStatusNeverTheValue)
{
    keychain.save(QStringLiteral("pairing"), QStringLiteral("ABCDEFGH"));
    store.failStores = true;
    store.failStatus = -25308;
    keychain.save(QStringLiteral("pairing"), QStringLiteral("MX4P9TWZ"));

    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines.front(), QStringLiteral("Ormelin: 키체인 저장 실패 -25308"));
    EXPECT_FALSE(log.lines.front().contains(QStringLiteral("MX4P9TWZ")));
    // A failed write leaves the earlier value rather than nothing.
    EXPECT_EQ(keychain.read(QStringLiteral("pairing")), QStringLiteral("ABCDEFGH"));

    store.failStatus = 0;
    keychain.save(QStringLiteral("pairing"), QStringLiteral("MX4P9TWZ"));
    EXPECT_EQ(log.lines.back(), QStringLiteral("Ormelin: 키체인 저장 실패 0"));
}

} // namespace
} // namespace kest
