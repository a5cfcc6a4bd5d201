#include "platform/keychain_queue.h"

#include "fakes/fake_secret_store.h"
#include "fakes/fake_system_log.h"
#include "fakes/gated_secret_store.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace kest {
namespace {

struct KeychainQueueTest : ::testing::Test {
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<GatedSecretStore> keyring = std::make_shared<GatedSecretStore>(secrets);
    std::shared_ptr<FakeSystemLog> log = std::make_shared<FakeSystemLog>();
};

// A read asked after a save sees it; the calls run off the main thread and their answers
// come back on it, in the order asked.
TEST_F(KeychainQueueTest, CallsRunInTheOrderAskedAndAnswerOnTheMainThread)
{
    KeychainQueue queue(keyring, log);
    QObject receiver;
    QStringList answers;
    keyring->close();
    queue.post([](const Keychain &keychain) { keychain.save(SecretKind::nasPassword, QStringLiteral("admin"), QStringLiteral("pw")); });
    for (const QString &account : {QStringLiteral("admin"), QStringLiteral("nobody")})
        queue.ask(
            &receiver, [account](const Keychain &keychain) { return keychain.read(SecretKind::nasPassword, account); },
            [&](std::optional<QString> answer) {
                EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                answers.append(answer.value_or(QStringLiteral("none")));
            });
    ASSERT_TRUE(test::waitUntil([&] { return keyring->waiting() == 1; }));
    EXPECT_TRUE(answers.isEmpty());
    keyring->open();
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (QStringList{QStringLiteral("pw"), QStringLiteral("none")}));
    EXPECT_FALSE(keyring->calledOnMainThread());
}

TEST_F(KeychainQueueTest, AnAnswerForAReceiverThatIsGoneIsDropped)
{
    KeychainQueue queue(keyring, log);
    auto receiver = std::make_unique<QObject>();
    QObject stays;
    int dropped = 0;
    int delivered = 0;
    keyring->close();
    queue.ask(receiver.get(), [](const Keychain &keychain) { return keychain.read(SecretKind::pairing, QStringLiteral("pairing")); },
              [&](std::optional<QString>) { ++dropped; });
    queue.ask(&stays, [](const Keychain &) { return true; }, [&](bool) { ++delivered; });
    ASSERT_TRUE(test::waitUntil([&] { return keyring->waiting() == 1; }));
    receiver.reset();
    keyring->open();
    ASSERT_TRUE(test::waitUntil([&] { return delivered == 1; }));
    EXPECT_EQ(dropped, 0);
}

// Going away, the queue runs the calls still waiting, so a code or password the user saved
// is kept; their answers reach nobody.
TEST_F(KeychainQueueTest, DestroyingTheQueueRunsTheWaitingCallsAndDropsTheirAnswers)
{
    QObject receiver;
    int answered = 0;
    std::thread answer;
    {
        KeychainQueue queue(keyring, log);
        keyring->close();
        queue.post([](const Keychain &keychain) { keychain.save(SecretKind::pairing, QStringLiteral("pairing"), QStringLiteral("ABCDEFGH")); });
        queue.post([](const Keychain &keychain) { keychain.save(SecretKind::nasToken, QStringLiteral("did-admin"), QStringLiteral("token")); });
        queue.ask(&receiver, [](const Keychain &) { return 1; }, [&](int) { ++answered; });
        ASSERT_TRUE(test::waitUntil([&] { return keyring->waiting() == 1; }));
        // The keyring answers while the queue's destructor waits for it.
        answer = std::thread([&] {
            QThread::msleep(50);
            keyring->open();
        });
    }
    answer.join();
    EXPECT_EQ(secrets->value(QStringLiteral("pairing"), QStringLiteral("pairing")), QByteArray("ABCDEFGH"));
    EXPECT_EQ(secrets->value(QStringLiteral("nas-token"), QStringLiteral("did-admin")), QByteArray("token"));
    QCoreApplication::processEvents();
    EXPECT_EQ(answered, 0);
}

} // namespace
} // namespace kest
