/*
 * Follows clips in both directions between a fake clipboard and the tablet. An outside copy is
 * noticed by clipboardTick() or checkClipboard(), kept as the last clip and sent as a message if a
 * tablet is linked. A SetClipboard message goes the other way through handle(), and the change it
 * causes must not be reported back. The fake lets a case set text, picture and marks, and counts
 * the changes, so both what was written and whether anything was written can be checked.
 */
#include "extras_rig.h"
#include "support/png_bytes.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

QByteArray png(int width, int height)
{
    return test::redPng(width, height);
}

struct ClipRig : ExtrasRig {
    // The clipboard is the one thing asked for, so the cases can count rig.sent as clips.
    ClipRig() { source->wanted = {"clipboard"}; }
};

TEST(ExtrasClipboard, OneClipPerOutsideChangeAndNoneForMarkedContent)
{
    ClipRig rig;
    rig.source->clipboardTick();
    EXPECT_TRUE(rig.sent.isEmpty()) << "what was there at start is not taken";

    struct Row {
        const char *name;
        QHash<QString, QByteArray> marks;
        bool sent;
    };
    // The two pasteboard marks work by being present, even with no data. The password manager hint
    // works by its value: "secret" holds the clip back, "public" does not.
    const Row rows[] = {
        {"plain", {}, true},
        {"concealed", {{"org.nspasteboard.ConcealedType", {}}}, false},
        {"transient", {{"org.nspasteboard.TransientType", {}}}, false},
        {"password manager", {{"x-kde-passwordManagerHint", "secret"}}, false},
        {"other hint", {{"x-kde-passwordManagerHint", "public"}}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        rig.sent.clear();
        rig.fakes.clipboard->copyFromOutside(QString::fromLatin1(row.name), {}, row.marks);
        // Two ticks follow one copy: the first must take the change and the second must find
        // nothing new.
        rig.source->clipboardTick();
        rig.source->clipboardTick();
        EXPECT_EQ(rig.sent.size(), row.sent ? 1 : 0);
    }
    EXPECT_EQ(rig.source->lastClip()->text, "other hint") << "marked content leaves the last clip as it was";
}

TEST(ExtrasClipboard, TextIsCutAtTwentyThousandCharactersAndPicturesBecomeJpeg)
{
    ClipRig rig;
    // Even positions hold an emoji of two code units, odd ones a letter of one. The first 20,000
    // characters are thus 10,000 x 2 + 10,000 = 30,000 units, and a cut by code units would give
    // another size.
    QString longText;
    for (int i = 0; i < 25'000; ++i)
        longText += i % 2 ? QStringLiteral("a") : QStringLiteral("😀");
    rig.fakes.clipboard->copyFromOutside(longText);
    rig.source->checkClipboard();
    ASSERT_EQ(rig.sent.size(), 1);
    const Clip clip = rig.sentOf<msg::Clipboard>().first().value;
    EXPECT_EQ(clip.text->size(), 30'000) << "20,000 characters, each emoji two code units";
    EXPECT_FALSE(clip.image);
    EXPECT_EQ(clip.date.seconds, rig.fakes.now->seconds);

    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(Qt::blue);
    rig.fakes.clipboard->copyFromOutside(QString(), big);
    rig.source->checkClipboard();
    ASSERT_EQ(rig.sent.size(), 2);
    const Clip picture = rig.sentOf<msg::Clipboard>().last().value;
    EXPECT_FALSE(picture.text);
    ASSERT_TRUE(picture.image);
    QBuffer buffer;
    buffer.setData(*picture.image);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), "jpeg");
    // Both sides shrink by the same factor, 0.4: 4000 becomes 1600 and 3000 becomes 1200.
    EXPECT_EQ(reader.size(), QSize(1600, 1200));

    // Neither text nor a picture that can be made smaller: nothing, but the change is taken.
    rig.fakes.clipboard->copyFromOutside(std::nullopt, QImage(4000, 1, QImage::Format_RGB32));
    // At the factor used above, the single row of pixels would be 0.4 high, which leaves no
    // picture.
    rig.source->checkClipboard();
    EXPECT_EQ(rig.sent.size(), 2);
}

TEST(ExtrasClipboard, WithoutATabletTheClipIsKeptNotSent)
{
    ClipRig rig;
    rig.linked = false;
    rig.fakes.clipboard->copyFromOutside(QStringLiteral("kept"));
    rig.source->checkClipboard();
    // Being unlinked stops the message alone; the change is still read and remembered.
    EXPECT_TRUE(rig.sent.isEmpty());
    EXPECT_EQ(rig.source->lastClip()->text, "kept");
}

TEST(ExtrasClipboard, TheTabletsWriteIsNotEchoed)
{
    struct Row {
        const char *name;
        std::optional<QString> text;
        std::optional<QByteArray> image;
        std::optional<QString> wroteText;
        bool wroteImage;
    };
    // Text wins over a picture whenever it is present, even when empty. The picture is written
    // only if there is no text and its bytes can be decoded.
    const Row rows[] = {
        {"text", "yo", std::nullopt, "yo", false},
        {"both", "yo", png(8, 8), "yo", false},
        {"empty text", "", png(8, 8), "", false},
        {"picture", std::nullopt, png(8, 6), std::nullopt, true},
        {"broken picture", std::nullopt, QByteArray("not a picture"), std::nullopt, false},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ClipRig rig;
        // The clipboard starts with a text, so a row that expects no text afterwards shows that it
        // was replaced or emptied, not left alone. That includes the broken picture and the
        // message with nothing in it.
        rig.fakes.clipboard->copyFromOutside(QStringLiteral("before"));
        rig.source->handle(msg::SetClipboard{Clip{row.text, row.image, {}}});
        EXPECT_EQ(rig.fakes.clipboard->textValue, row.wroteText);
        EXPECT_EQ(!rig.fakes.clipboard->imageValue.isNull(), row.wroteImage);
        rig.source->clipboardTick();
        EXPECT_TRUE(rig.sent.isEmpty());
    }
}

TEST(ExtrasClipboard, AClipboardThisProcessCannotFollowIsNeitherReadNorWritten)
{
    ClipRig rig;
    rig.fakes.clipboard->followsDesktop = false;
    rig.fakes.clipboard->copyFromOutside(QStringLiteral("seen only once focused"));
    rig.source->clipboardTick();
    EXPECT_TRUE(rig.sent.isEmpty());
    EXPECT_FALSE(rig.source->lastClip());

    // The count shows that the clipboard was not touched at all; comparing the text alone would
    // miss a rewrite of the same content.
    const qint64 changes = rig.fakes.clipboard->changes;
    rig.source->handle(msg::SetClipboard{Clip{QStringLiteral("yo"), std::nullopt, {}}});
    EXPECT_EQ(rig.fakes.clipboard->textValue, "seen only once focused");
    EXPECT_EQ(rig.fakes.clipboard->changes, changes);
}

} // namespace
