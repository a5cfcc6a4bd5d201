#include "sources/status/small_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kest;

TEST(KeptFile, RereadsFromTheStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stat"));
    auto write = [&](const QByteArray &text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    KeptFile file(path);
    EXPECT_FALSE(file.read()); // not there yet

    // Longer than the first buffer, and exactly as long as a grown one.
    const QByteArray big = "cpu 1 2 3 4\n" + QByteArray(8192 - 12, 'x');
    write(big);
    EXPECT_EQ(file.read(), big);
    EXPECT_EQ(file.readFirstLine()->left(12), QByteArray("cpu 1 2 3 4\n"));

    // Rewritten in place, as the kernel regenerates its files: the same descriptor sees it.
    write("cpu 5 6 7 8\n");
    EXPECT_EQ(file.read(), QByteArray("cpu 5 6 7 8\n"));
    write("");
    EXPECT_EQ(file.read(), QByteArray());
}
