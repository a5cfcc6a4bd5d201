#include "platform/file_reading.h"
#include "platform/unique_fd.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Only regular files are read; everything else is refused before it is opened.

namespace kest {
namespace {

TEST(RegularFile, ReadsRegularFilesAndLinksToThemRefusesTheRest)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("content");
    out.close();
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(file, link));
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        QString path;
        std::optional<QByteArray> read;
    } cases[] = {
        {file, QByteArray("content")},
        {link, QByteArray("content")},
        {dir.path(), std::nullopt},
        {fifo, std::nullopt},
        {QStringLiteral("/dev/null"), std::nullopt},
        {QStringLiteral("/dev/zero"), std::nullopt},
        {dir.filePath(QStringLiteral("missing")), std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(readRegularFile(c.path, 100), c.read) << c.path.toStdString();
        EXPECT_EQ(openRegularFile(c.path).valid(), c.read.has_value()) << c.path.toStdString();
    }
    EXPECT_EQ(readRegularFile(file, 6), std::nullopt) << "over the size limit";
}

// A session leader without a terminal (as a user service runs) would take a terminal it
// opens as its controlling one. Run in a process of its own, which starts a session.
void readATerminalInANewSession()
{
    if (::setsid() < 0) {
        std::fprintf(stderr, "setsid: %s\n", std::strerror(errno));
        std::_Exit(2);
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", std::strerror(errno));
        std::_Exit(2);
    }
    const QString terminal = QFile::decodeName(::ptsname(master));
    const bool refused = !readRegularFile(terminal, 1024) && !openRegularFile(terminal).valid();
    const int controlling = ::open("/dev/tty", O_RDONLY | O_NOCTTY);
    if (!refused)
        std::fprintf(stderr, "%s was read\n", qPrintable(terminal));
    if (controlling >= 0)
        std::fprintf(stderr, "%s became the controlling terminal\n", qPrintable(terminal));
    std::_Exit(refused && controlling < 0 ? 0 : 1);
}

TEST(RegularFileDeathTest, ATerminalIsRefusedAndNeverBecomesTheControllingOne)
{
    // The child runs this test again from the start, so it shares no state with this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readATerminalInANewSession(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kest
