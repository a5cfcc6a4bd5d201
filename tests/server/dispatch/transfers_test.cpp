/*
 * Follows a transfer through its life on the server: a preview too large to send inline registers
 * one, chunk fetches read from it, and it ends with the chunk that reaches its last byte or by age
 * when a later one registers. Most tests register through the preview reply and take the
 * identifier from what was written to the link, then serve fetches and compare both the replies
 * and the server's table of transfers. Ages come from the rig's clock, which moves only when a
 * test changes it.
 */
#include "dispatch_rig.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

// The i / 251 term keeps the bytes from repeating every 256. With i * 7 alone, the bytes at
// 1,048,576 would equal those at 0 and a chunk cut at the wrong offset could pass; with it, byte 0
// is 0 and byte 1,048,576 is 81.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

PreviewData previewOf(qint64 size)
{
    PreviewData record;
    record.path = QStringLiteral("/f/blob.bin");
    record.name = QStringLiteral("blob.bin");
    record.file = pattern(size);
    record.fileName = QStringLiteral("blob.bin");
    return record;
}

// Registers a transfer of `size` bytes through the preview reply; its identifier.
QString registerTransfer(DispatchRig &rig, qint64 size)
{
    rig.server->sendPreview(previewOf(size), rig.link);
    // The rig keeps every reply, so the last preview belongs to this call even when a test
    // registers several transfers.
    const QList<msg::PreviewData> previews = rig.repliesOf<msg::PreviewData>();
    return previews.isEmpty() ? QString() : previews.last().value.transferID.value_or(QString());
}

TEST(Transfers, OnlyFilesAboveOneMillionBytesBecomeTransfers)
{
    // The limit is inclusive: exactly 1,000,000 bytes still travel inside the preview, and one
    // byte more makes a transfer.
    for (const qint64 size : {qint64(999'999), qint64(1'000'000), qint64(1'000'001)}) {
        SCOPED_TRACE(size);
        DispatchRig rig;
        rig.server->sendPreview(previewOf(size), rig.link);
        const QList<msg::PreviewData> previews = rig.repliesOf<msg::PreviewData>();
        ASSERT_EQ(previews.size(), 1);
        const PreviewData &sent = previews[0].value;
        EXPECT_EQ(sent.fileName, QStringLiteral("blob.bin"));
        if (size <= 1'000'000) {
            EXPECT_EQ(sent.file, pattern(size));
            EXPECT_FALSE(sent.transferID);
            EXPECT_TRUE(rig.server->transfers().isEmpty());
        } else {
            EXPECT_FALSE(sent.file);
            EXPECT_EQ(sent.transferSize, size);
            ASSERT_TRUE(sent.transferID);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                            .match(*sent.transferID)
                            .hasMatch());
            EXPECT_EQ(rig.server->transfers().value(*sent.transferID).data, pattern(size));
        }
    }
}

// One fetch per row on a fresh 2,500,000-byte transfer: the bytes answered, and whether
// the transfer is still there afterwards.
TEST(Transfers, FetchChunkCutsWithinTheDataAndTheLastChunkEndsTheTransfer)
{
    constexpr qint64 size = 2'500'000;
    struct Case {
        qint64 offset;
        qint64 length;
        std::optional<qint64> answered; // none: no answer
        bool stays;
    };
    // A length is raised to at least 1, capped at 1,048,576 and then cut to what is left, while an
    // offset outside the data gets no answer. In the last row, offset plus length does not fit in
    // 64 bits, so the end cannot be found by simply adding them.
    const Case cases[] = {
        {0, 5'000'000, 1'048'576, true},
        {0, 0, 1, true},
        {0, -7, 1, true},
        {0, 1, 1, true},
        {0, 2, 2, true},
        {-1, 10, std::nullopt, true},
        {size, 10, std::nullopt, true},
        {2'097'152, 1'048'576, 402'848, false},
        {size - 1, 0, 1, false},
        {size - 1, std::numeric_limits<qint64>::max(), 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << ", " << c.length);
        // A new rig for each row, since a row may end its transfer and the replies are counted
        // from the rig's start.
        DispatchRig rig;
        const QString id = registerTransfer(rig, size);
        ASSERT_FALSE(id.isEmpty());
        rig.serve(msg::FetchChunk{id, c.offset, c.length});
        const QList<msg::Chunk> chunks = rig.repliesOf<msg::Chunk>();
        if (c.answered) {
            ASSERT_EQ(chunks.size(), 1);
            EXPECT_EQ(chunks[0].id, id);
            EXPECT_EQ(chunks[0].offset, c.offset);
            EXPECT_EQ(chunks[0].data, pattern(size).mid(c.offset, *c.answered));
        } else {
            EXPECT_TRUE(chunks.isEmpty());
        }
        EXPECT_EQ(rig.server->transfers().contains(id), c.stays);
    }
}

// A chunk is cut and encoded when the link's socket takes it, which may be after the
// chunk that ended the transfer has dropped the server's bytes.
TEST(Transfers, AChunkMadeAfterItsTransferEndedCarriesTheTransfersBytes)
{
    constexpr qint64 size = 2'500'000;
    DispatchRig rig;
    const QString id = registerTransfer(rig, size);
    // Must come after registerTransfer, which reads the identifier from a preview already written.
    rig.connection->holdWrites();
    rig.serve(msg::FetchChunk{id, 1'048'576, 1'048'576});
    rig.serve(msg::FetchChunk{id, 2'097'152, 1'048'576});
    // Checked while both chunks are still held back, which proves that the table has let go of the
    // bytes before either chunk is read.
    EXPECT_FALSE(rig.server->transfers().contains(id));
    rig.connection->releaseWrites();
    const QList<msg::Chunk> chunks = rig.repliesOf<msg::Chunk>();
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0].data, pattern(size).mid(1'048'576, 1'048'576));
    EXPECT_EQ(chunks[1].data, pattern(size).mid(2'097'152));
}

TEST(Transfers, FinishedOrUnknownTransfersGetNoAnswer)
{
    DispatchRig rig;
    const QString id = registerTransfer(rig, 1'500'000);
    // Reaching the end is enough to finish: this returns the last 451,424 bytes and drops the
    // transfer, though the first 1,048,576 were never fetched.
    rig.serve(msg::FetchChunk{id, 1'048'576, 1'048'576});
    rig.serve(msg::FetchChunk{id, 0, 10});
    rig.serve(msg::FetchChunk{QStringLiteral("00000000-0000-0000-0000-000000000000"), 0, 10});
    EXPECT_EQ(rig.repliesOf<msg::Chunk>().size(), 1);
}

// Transfers age only at the next registration, never when fetched.
TEST(Transfers, PrunedAtTheNextRegistrationOnceOneHundredEightySecondsOld)
{
    DispatchRig rig;
    const QString old = registerTransfer(rig, 1'100'000);
    // One second short of the limit, so the registration that follows must leave the old transfer
    // in place.
    rig.now += 179;
    const QString young = registerTransfer(rig, 1'100'000);
    rig.now += 21; // old: 200 s, young: 21 s
    rig.serve(msg::FetchChunk{old, 0, 10});
    EXPECT_EQ(rig.repliesOf<msg::Chunk>().size(), 1) << "no expiry test on fetch";

    const QString latest = registerTransfer(rig, 1'100'000);
    EXPECT_FALSE(rig.server->transfers().contains(old));
    EXPECT_TRUE(rig.server->transfers().contains(young));
    EXPECT_TRUE(rig.server->transfers().contains(latest));
    rig.serve(msg::FetchChunk{old, 10, 10});
    EXPECT_EQ(rig.repliesOf<msg::Chunk>().size(), 1);

    // Exactly 180 s is old enough.
    rig.now += 159; // young: 180 s
    // Only the pruning matters here, so the new identifier is ignored; the latest transfer is 159
    // s old and stays.
    registerTransfer(rig, 1'100'000);
    EXPECT_FALSE(rig.server->transfers().contains(young));
    EXPECT_TRUE(rig.server->transfers().contains(latest));
}

// The preview's transfer is registered even when the link that asked is gone by then.
TEST(Transfers, PreviewOfALinkGoneMeanwhileStillRegisters)
{
    DispatchRig rig;
    QTemporaryDir dir;
    writeFile(dir.filePath("big.bin"), pattern(1'200'000));
    rig.serve(msg::Preview{dir.filePath("big.bin")});
    // The link goes before settle() delivers the background result, so the preview finishes with
    // nobody to send it to. From here rig.link dangles, and rig.serve must not be called again.
    rig.server->removeLink(rig.endpoint);
    delete rig.link;
    rig.settle();
    ASSERT_EQ(rig.server->transfers().size(), 1);
    // No preview was written, so there is no identifier to look up and the only entry is taken
    // directly.
    EXPECT_EQ(rig.server->transfers().cbegin()->data, pattern(1'200'000));
    EXPECT_TRUE(rig.connection->written().isEmpty());
}

} // namespace
