#include "server/files/range_reader.h"

#include "file_test_support.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace kest;
using namespace kest::test;

class RangeRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        content.resize(3'000'000);
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        writeFile(mp3(), content);
        writeFile(tmp.filePath(QStringLiteral("notes.txt")), content.left(100));
    }
    QString mp3() const { return tmp.filePath(QStringLiteral("f.mp3")); }
    std::optional<QByteArray> read(const QString &path, qint64 offset, qint64 length,
                                   const QList<DesktopItem> &roots = {root(QStringLiteral("/"))})
    {
        return readFileRange(path, offset, length, roots, fakes.services());
    }

    QTemporaryDir tmp;
    QByteArray content;
    FakeFileServices fakes;
};

TEST_F(RangeRead, ReadsAtMostOneMebibyte)
{
    EXPECT_EQ(read(mp3(), 1000, 5'000'000), content.mid(1000, 1'048'576));
    EXPECT_EQ(read(mp3(), 0, std::numeric_limits<qint64>::max()), content.left(1'048'576));
    EXPECT_EQ(read(mp3(), 10, 20), content.mid(10, 20));
}

TEST_F(RangeRead, EdgesOfOffsetAndLength)
{
    EXPECT_EQ(read(mp3(), -5, 10), content.left(10));
    EXPECT_EQ(read(mp3(), std::numeric_limits<qint64>::min(), 10), content.left(10));
    EXPECT_EQ(read(mp3(), 2'999'990, 100), content.right(10)); // short near the end
    EXPECT_EQ(read(mp3(), 5'000'000, 100), QByteArray());      // empty past the end
    EXPECT_EQ(read(mp3(), 0, 0), QByteArray());
    EXPECT_EQ(read(mp3(), 0, -1), QByteArray());
}

TEST_F(RangeRead, RefusesWhatIsNotAudioOrVideoOrNotAllowed)
{
    EXPECT_FALSE(read(tmp.filePath(QStringLiteral("notes.txt")), 0, 10));
    EXPECT_FALSE(read(mp3(), 0, 10, {}));
    EXPECT_FALSE(read(tmp.path() + QStringLiteral("/../x/../f.mp3"), 0, 10, {root(tmp.path())}));
    EXPECT_FALSE(read(tmp.filePath(QStringLiteral("missing.mp3")), 0, 10));
    // A pipe would block the reader: refused without waiting for a writer.
    const QString fifo = tmp.filePath(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(read(fifo, 0, 10));
}
