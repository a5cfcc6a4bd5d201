#include "platform/linux/file_turn_lock.h"
#include "platform/linux/local_socket_running_copies.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Copies of the helper in one process, each with its own quit.

namespace kest {
namespace {

using namespace test;

struct Copy {
    explicit Copy(const QString &path, int answerWaitMs = LocalSocketRunningCopies::defaultAnswerWaitMs)
        : copies(path, [this] { ++quits; }, answerWaitMs)
    {
    }
    // Asks the others and gives whether one of them answered, once asking has ended.
    std::optional<bool> takeOver()
    {
        std::optional<bool> answered;
        copies.askOthersToQuit();
        copies.whenSettled([&answered](bool olderCopyAnswered) { answered = olderCopyAnswered; });
        waitUntil([&] { return answered.has_value(); });
        return answered;
    }
    int quits = 0;
    LocalSocketRunningCopies copies;
};

// A socket file nobody listens on, as a copy that was killed leaves it.
void leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), name.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(RunningCopies, TheNewerCopyStaysAndTheOlderQuits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("helper.1000"));
    leaveStaleSocket(path);

    Copy older(path);
    EXPECT_EQ(older.takeOver(), false) << "a stale socket answers nothing";
    EXPECT_TRUE(older.copies.isListening()) << "the stale socket is replaced";

    Copy newer(path);
    EXPECT_EQ(newer.takeOver(), true);
    EXPECT_TRUE(newer.copies.isListening()) << "it has taken over when it hears of the answer";
    EXPECT_EQ(older.quits, 1);
    EXPECT_FALSE(older.copies.isListening());
    EXPECT_EQ(newer.quits, 0);

    // The name is the newer copy's now: a third one reaches it, not the older.
    Copy third(path);
    EXPECT_EQ(third.takeOver(), true);
    EXPECT_EQ(newer.quits, 1);
    EXPECT_TRUE(third.copies.isListening());
    EXPECT_EQ(older.quits, 1);
}

TEST(RunningCopies, WithoutASocketPathNothingIsAskedAndNoneAnswered)
{
    Copy alone{QString()};
    EXPECT_EQ(alone.takeOver(), false);
    EXPECT_FALSE(alone.copies.isListening());
}

// An older copy that reads its socket only after the newer copy's wait, as a busy or stopped
// process does: the newer copy takes the name without its answer; the older one then
// answers, quits and ends, and the name stays the newer copy's.
TEST(RunningCopies, AnOlderCopyThatAnswersAfterTheWaitAndEndsLeavesTheNewerCopysName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("helper.1000"));
    std::atomic<bool> listening = false;
    std::atomic<bool> quit = false;
    QSemaphore letGo;
    std::unique_ptr<QThread> older(QThread::create([&] {
        LocalSocketRunningCopies copy(path, [&quit] { quit = true; });
        copy.askOthersToQuit();
        listening = waitUntil([&] { return copy.isListening(); });
        letGo.acquire();
        waitUntil([&] { return quit.load(); });
    }));
    older->start();
    const auto end = qScopeGuard([&] {
        letGo.release();
        older->wait();
    });
    ASSERT_TRUE(waitUntil([&] { return listening.load(); }));

    Copy newer(path, 100);
    EXPECT_EQ(newer.takeOver(), false) << "the older copy did not answer in time";
    EXPECT_TRUE(newer.copies.isListening());

    letGo.release();
    ASSERT_TRUE(older->wait(10000));
    EXPECT_TRUE(quit) << "the older copy answered late and quit";
    EXPECT_TRUE(QFileInfo::exists(path)) << "the ended copy left the newer copy's socket in place";

    Copy third(path);
    EXPECT_EQ(third.takeOver(), true);
    EXPECT_EQ(newer.quits, 1);
    EXPECT_TRUE(third.copies.isListening());
}

// A double click on a launcher, or autostart beside a manual start: copies that ask at the
// same moment take over one after another, each asking the one before it, so one copy is
// left and it holds the name; none takes the name back once its own answer wait is over.
TEST(RunningCopies, CopiesStartedTogetherTakeOverOneAfterAnother)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("helper.1000"));
    Copy running(path);
    ASSERT_EQ(running.takeOver(), false);

    constexpr int answerWaitMs = 500;
    std::vector<std::unique_ptr<Copy>> started;
    for (int copy = 0; copy < 3; ++copy)
        started.push_back(std::make_unique<Copy>(path, answerWaitMs));
    int settled = 0;
    for (const auto &copy : started) {
        copy->copies.askOthersToQuit();
        copy->copies.whenSettled([&settled](bool) { ++settled; });
    }
    ASSERT_TRUE(waitUntil([&] { return settled == 3; }, std::chrono::seconds(30))) << settled << " of 3 settled";
    // Past every answer wait: a copy that was asked to quit must not have come back.
    spin(std::chrono::milliseconds(answerWaitMs + 200));

    EXPECT_EQ(running.quits, 1);
    EXPECT_FALSE(running.copies.isListening());
    Copy *left = nullptr;
    int quits = 0;
    for (const auto &copy : started) {
        quits += copy->quits;
        if (copy->copies.isListening()) {
            EXPECT_EQ(left, nullptr) << "a second copy holds a server";
            left = copy.get();
        }
    }
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->quits, 0);
    EXPECT_EQ(quits, 2) << "each of the others was asked once";

    Copy fourth(path);
    EXPECT_EQ(fourth.takeOver(), true) << "the copy left holds the name";
    EXPECT_EQ(left->quits, 1);
}

// A copy whose turn never ends (a stopped process holds the lock) delays the next one, and
// only for a few turns' time: it then asks and takes the name without the turn.
TEST(RunningCopies, ATurnHeldForeverIsPassedAfterAFewTurns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("helper.1000"));
    Copy running(path);
    ASSERT_EQ(running.takeOver(), false);
    FileTurnLock stuck(path + QStringLiteral(".lock"));
    ASSERT_TRUE(stuck.tryTake());

    constexpr int answerWaitMs = 100;
    Copy newer(path, answerWaitMs);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(newer.takeOver(), true);
    EXPECT_GE(clock.elapsed(), 3 * answerWaitMs) << "it waited for its turn";
    EXPECT_TRUE(newer.copies.isListening());
    EXPECT_EQ(running.quits, 1);
}

TEST(RunningCopies, AnythingButQuitIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("helper.1000"));
    Copy running(path);
    running.copies.askOthersToQuit();
    ASSERT_TRUE(waitUntil([&] { return running.copies.isListening(); }));

    for (const QByteArray &line : {QByteArray("stop\n"), QByteArray("quit"), QByteArray("QUIT\n")}) {
        QLocalSocket peer;
        peer.connectToServer(path);
        ASSERT_TRUE(peer.waitForConnected(2000));
        peer.write(line);
        peer.flush();
        spin(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(running.quits, 0);
    EXPECT_TRUE(running.copies.isListening());
}

} // namespace
} // namespace kest
