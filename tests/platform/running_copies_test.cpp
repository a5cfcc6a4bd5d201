#include "platform/linux/local_socket_running_copies.h"
#include "support/wait.h"

#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Copies of the helper in one process, each with its own quit.

namespace kest {
namespace {

using namespace test;

struct Copy {
    explicit Copy(const QString &path) : copies(path, [this] { ++quits; }) {}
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
    older.copies.askOthersToQuit();
    ASSERT_TRUE(waitUntil([&] { return older.copies.isListening(); })) << "the stale socket is replaced";

    Copy newer(path);
    newer.copies.askOthersToQuit();
    ASSERT_TRUE(waitUntil([&] { return newer.copies.isListening(); }));
    EXPECT_EQ(older.quits, 1);
    EXPECT_FALSE(older.copies.isListening());
    EXPECT_EQ(newer.quits, 0);

    // The name is the newer copy's now: a third one reaches it, not the older.
    Copy third(path);
    third.copies.askOthersToQuit();
    ASSERT_TRUE(waitUntil([&] { return newer.quits == 1 && third.copies.isListening(); }));
    EXPECT_EQ(older.quits, 1);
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
