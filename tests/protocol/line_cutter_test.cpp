/*
 * Feeds bytes to a LineCutter and checks which lines come out, how many bytes stay pending and how
 * much room is held. A read is an append, then nextLine until it yields nothing, then finishRead.
 * A tail without a line feed waits for later reads, and a line over 64 MiB, finished or not, makes
 * finishRead return false.
 */
#include "protocol/line_cutter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

namespace kest {
namespace {

// toByteArray copies the lines out before finishRead, so the returned list does not depend on the
// cutter's buffer.
QList<QByteArray> read(LineCutter &cutter, QByteArrayView bytes)
{
    cutter.append(bytes);
    QList<QByteArray> lines;
    while (const auto line = cutter.nextLine())
        lines.append(line->toByteArray());
    cutter.finishRead();
    return lines;
}

// byte must not be a line feed, since every piece is expected to yield no line. The last piece is
// shortened to what is left.
void feedInPieces(LineCutter &cutter, qsizetype count, char byte)
{
    const QByteArray piece(1024 * 1024, byte);
    for (qsizetype left = count; left > 0; left -= piece.size())
        EXPECT_TRUE(read(cutter, QByteArrayView(piece).first(std::min(left, piece.size()))).isEmpty());
}

TEST(LineCutter, KeepsTheUnfinishedTailAcrossReadsAndDropsEmptyLines)
{
    LineCutter cutter;
    EXPECT_EQ(read(cutter, "one\ntw"), QList<QByteArray>{"one"});
    EXPECT_EQ(cutter.pendingBytes(), 2);
    // The kept tw joins o to give two\r: only the line feed ends a line, and the carriage return
    // stays. The empty lines are dropped, and fo waits.
    EXPECT_EQ(read(cutter, "o\r\n\n\nthree\nfo"), (QList<QByteArray>{"two\r", "three"}));
    EXPECT_EQ(read(cutter, "ur\n"), QList<QByteArray>{"four"});
    EXPECT_EQ(cutter.pendingBytes(), 0);
    EXPECT_FALSE(cutter.overflowed());
}

TEST(LineCutter, GivesBackTheRoomOfALongLineOnceItIsCut)
{
    // Lines longer than the room kept between reads, a little and a lot.
    for (const qsizetype length : {qsizetype(3) * 1024 * 1024, qsizetype(16) * 1024 * 1024}) {
        SCOPED_TRACE(length);
        LineCutter cutter;
        feedInPieces(cutter, length, 'x');
        EXPECT_GE(cutter.allocatedBytes(), length);
        const auto lines = read(cutter, "\ntail");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].size(), length);
        EXPECT_EQ(cutter.pendingBytes(), 4);
        EXPECT_LT(cutter.allocatedBytes(), 1024 * 1024);
        EXPECT_EQ(read(cutter, "\n"), QList<QByteArray>{"tail"});
    }
}

// The bound as a number, not the cutter's own constant: a line of 64 MiB is taken.
constexpr qsizetype lineBound = 64 * 1024 * 1024;

TEST(LineCutter, TakesALineOfExactlyTheBound)
{
    LineCutter cutter;
    feedInPieces(cutter, lineBound, 'x');
    EXPECT_FALSE(cutter.overflowed());
    // One block of the line's size, not one grown by doubling beside a copy of itself.
    EXPECT_LE(cutter.allocatedBytes(), lineBound + 1024 * 1024);
    const auto lines = read(cutter, "\nnext\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), lineBound);
    EXPECT_EQ(lines[1], "next");
}

TEST(LineCutter, RefusesAnUnfinishedLinePastTheBoundForGood)
{
    LineCutter cutter;
    feedInPieces(cutter, lineBound, 'x');
    // One byte past the bound, still without a line feed, is enough to fail.
    cutter.append("y");
    EXPECT_FALSE(cutter.nextLine());
    EXPECT_FALSE(cutter.finishRead());
    EXPECT_EQ(cutter.pendingBytes(), 0);
    // A line feed and a fresh short line do not bring the cutter back.
    EXPECT_TRUE(read(cutter, "\nlate\n").isEmpty());
    EXPECT_TRUE(cutter.overflowed());
}

TEST(LineCutter, RefusesACompleteLinePastTheBoundInOneRead)
{
    LineCutter cutter;
    QByteArray bytes = "first\n" + QByteArray(lineBound + 1, 'x') + "\nafter\n";
    cutter.append(bytes);
    const auto first = cutter.nextLine();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "first");
    EXPECT_FALSE(cutter.nextLine());
    EXPECT_FALSE(cutter.finishRead());
}

} // namespace
} // namespace kest
