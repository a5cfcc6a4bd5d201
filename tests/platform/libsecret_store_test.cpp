#include "platform/linux/libsecret_store.h"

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

QByteArray lookup(const char *account)
{
    return secretTool({QStringLiteral("lookup"), QStringLiteral("service"),
                       QString::fromLatin1(service), QStringLiteral("account"),
                       QString::fromUtf8(account)});
}

TEST(LibsecretStore, StoredSecretsReachTheKeyringByteForByte)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));

    ASSERT_TRUE(store.store(QStringLiteral("pairing"), "ABCDEFGH").stored);
    EXPECT_EQ(lookup("pairing"), QByteArray("ABCDEFGH"));

    const QByteArray korean = QStringLiteral("키체인 비밀 ✓").toUtf8();
    ASSERT_TRUE(store.store(QStringLiteral("나스"), korean).stored);
    EXPECT_EQ(lookup("나스"), korean);
    EXPECT_EQ(store.read(QStringLiteral("나스")), korean);
}

TEST(LibsecretStore, SecondStoreReplacesTheItemInPlace)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));

    ASSERT_TRUE(store.store(QStringLiteral("pairing"), "ABCDEFGH").stored);
    ASSERT_TRUE(store.store(QStringLiteral("pairing"), "MX4P9TWZ").stored);

    const QByteArray listing =
        secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"),
                    QString::fromLatin1(service), QStringLiteral("account"),
                    QStringLiteral("pairing")});
    EXPECT_EQ((QByteArray("\n") + listing).count("\n[/"), 1) << listing.constData();
    EXPECT_EQ(store.read(QStringLiteral("pairing")), QByteArray("MX4P9TWZ"));
}

TEST(LibsecretStore, ReadsItemsOtherClientsWroteAndMissingOnesAsNone)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));

    // Bytes that are no valid UTF-8 come back exactly; judging them is the
    // caller's job.
    secretTool({QStringLiteral("store"), QStringLiteral("--label=x"), QStringLiteral("service"),
                QString::fromLatin1(service), QStringLiteral("account"), QStringLiteral("bad")},
               "\xff\xfe");
    EXPECT_EQ(store.read(QStringLiteral("bad")), QByteArray("\xff\xfe"));

    EXPECT_EQ(store.read(QStringLiteral("never-saved")), std::nullopt);
    // The same account under another service is another secret.
    EXPECT_EQ(LibsecretStore(QStringLiteral("other.service")).read(QStringLiteral("bad")),
              std::nullopt);
}

TEST(LibsecretStore, RemoveDeletesTheItemAndIgnoresMissingOnes)
{
    KEST_IN_SECRET_SESSION("keyring");
    LibsecretStore store(QString::fromLatin1(service));

    ASSERT_TRUE(store.store(QStringLiteral("did-admin"), "token").stored);
    store.remove(QStringLiteral("did-admin"));
    EXPECT_EQ(store.read(QStringLiteral("did-admin")), std::nullopt);
    EXPECT_TRUE(lookup("did-admin").isEmpty());
    store.remove(QStringLiteral("did-admin"));
    store.remove(QStringLiteral("never-saved"));
}

TEST(LibsecretStore, WithoutASessionBusEveryCallFailsCleanly)
{
    KEST_IN_SECRET_SESSION("nobus");
    LibsecretStore store(QString::fromLatin1(service));

    const SecretStore::Outcome outcome = store.store(QStringLiteral("pairing"), "ABCDEFGH");
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(store.read(QStringLiteral("pairing")), std::nullopt);
    store.remove(QStringLiteral("pairing"));
}

TEST(LibsecretStore, AServiceThatNeverAnswersIsGivenUpOnAfterTheLimit)
{
    KEST_IN_SECRET_SESSION("silent");
    LibsecretStore store(QString::fromLatin1(service), std::chrono::milliseconds(500));

    // D-Bus itself would wait 25 s per call; the limit ends each call long
    // before that.
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(store.store(QStringLiteral("pairing"), "ABCDEFGH").stored);
    EXPECT_EQ(store.read(QStringLiteral("pairing")), std::nullopt);
    store.remove(QStringLiteral("pairing"));
    EXPECT_LT(clock.elapsed(), 15000);
}

} // namespace
} // namespace kest
