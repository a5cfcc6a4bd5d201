#include "platform/keychain_queue.h"

#include "fakes/fake_secret_store.h"
#include "fakes/fake_system_log.h"
#include "fakes/gated_secret_store.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
            [&](KeychainRead answer) {
                EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                answers.append(answer.text.value_or(QStringLiteral("none")));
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
              [&](KeychainRead) { ++dropped; });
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

// A keyring that does not answer holds the helper's end only for the saves, and for them
// only so long: reads are dropped at once (their answers would reach nobody), and saves
// still waiting or running after `savesAtEnd` are dropped with a log line, what they held
// staying in memory only.
TEST(KeychainQueueEnd, AKeyringThatDoesNotAnswerHoldsTheEndOnlyBrieflyAndOnlyForSaves)
{
    struct Case {
        const char *name;
        int saves; // posted after one read, which the keyring is holding
        std::chrono::milliseconds atLeast;
        QStringList logged;
    };
    const QString failed = QStringLiteral("Ormelin: 키체인 저장 실패 %1").arg(GatedSecretStore::cancelledStatus);
    const QString dropped = QStringLiteral("Ormelin: 키체인 저장 포기 (끝내는 중에 키체인이 답하지 않음)");
    const Case cases[] = {
        {"reads only", 0, std::chrono::milliseconds(0), {}},
        {"two saves behind the read", 2, KeychainQueue::savesAtEnd, {dropped, dropped, failed}},
    };
    for (const Case &c : cases) {
        auto secrets = std::make_shared<FakeSecretStore>();
        // Far longer than the whole end may take.
        auto keyring = std::make_shared<GatedSecretStore>(secrets, std::chrono::seconds(30));
        auto log = std::make_shared<FakeSystemLog>();
        keyring->close();
        QObject receiver;
        auto queue = std::make_unique<KeychainQueue>(keyring, log);
        queue->ask(&receiver, [](const Keychain &keychain) { return keychain.read(SecretKind::pairing, QStringLiteral("pairing")); },
                   [](KeychainRead) {});
        for (int i = 0; i < c.saves; ++i)
            queue->post([i](const Keychain &keychain) {
                keychain.save(SecretKind::nasPassword, QStringLiteral("admin"), QStringLiteral("pw%1").arg(i));
            });
        queue->ask(&receiver, [](const Keychain &keychain) { return keychain.read(SecretKind::nasToken, QStringLiteral("did-admin")); },
                   [](KeychainRead) {});
        ASSERT_TRUE(test::waitUntil([&] { return keyring->waiting() == 1; })) << c.name << ": waited for the first read";

        QElapsedTimer clock;
        clock.start();
        queue.reset();
        const auto took = std::chrono::milliseconds(clock.elapsed());
        RecordProperty(std::string("endMs ") + c.name, int(took.count()));
        EXPECT_GE(took, c.atLeast) << c.name;
        // The keyring would hold each call 30 s: only giving up ends sooner.
        EXPECT_LT(took, c.atLeast + std::chrono::seconds(3)) << c.name;
        EXPECT_TRUE(secrets->items().isEmpty()) << c.name;
        EXPECT_TRUE(secrets->prompts().isEmpty()) << c.name << ": no read reached the keyring";
        EXPECT_EQ(log->lines, c.logged) << c.name;
    }
}

} // namespace
} // namespace kest
