/*
 * Builds short audio files with the convert and ffmpeg tools and checks that the picture embedded
 * in each comes back out, then that inputs without a picture give no result. All files lie in one
 * temporary directory that goes away when the test ends. Both tools must be installed, since a run
 * that does not succeed is recorded as a test failure.
 */
#include "platform/linux/audio_cover.h"

#include "platform_test_support.h"

#include <QImage>
#include <QTemporaryDir>

using namespace kest;
using kest::test::toolOutput;
using kest::test::writeText;

// Covers embedded by ffmpeg in the tag formats of MP3, MP4 audio and FLAC.
TEST(AudioCover, ReadsEmbeddedPictures)
{
    QTemporaryDir tmp;
    const QString cover = tmp.filePath(QStringLiteral("cover.png"));
    // The sides differ, so a picture read back with width and height swapped would not pass the
    // size check.
    toolOutput(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("xc:purple"), cover});
    // Input 0 is a one-second tone and input 1 the PNG. Both are mapped, and the picture is copied
    // without re-encoding and marked as attached. Each run below adds just its audio codec and its
    // output name.
    const QStringList base = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("sine=duration=1"), QStringLiteral("-i"), cover,
                              QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
                              QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-disposition:v"),
                              QStringLiteral("attached_pic")};
    toolOutput(QStringLiteral("ffmpeg"), base + QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                                         tmp.filePath(QStringLiteral("a.mp3"))});
    toolOutput(QStringLiteral("ffmpeg"), base + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"),
                                                         tmp.filePath(QStringLiteral("a.m4a"))});
    toolOutput(QStringLiteral("ffmpeg"), base + QStringList{QStringLiteral("-c:a"), QStringLiteral("flac"),
                                                         tmp.filePath(QStringLiteral("a.flac"))});
    for (const char *name : {"a.mp3", "a.m4a", "a.flac"}) {
        const auto bytes = embeddedAudioCover(tmp.filePath(QString::fromUtf8(name)));
        // Fatal, because the next line dereferences the result.
        ASSERT_TRUE(bytes) << name;
        EXPECT_EQ(QImage::fromData(*bytes).size(), QSize(64, 48)) << name;
    }

    // The same tone without the second input gives a valid MP3 that carries no picture.
    toolOutput(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("sine=duration=1"), tmp.filePath(QStringLiteral("bare.mp3"))});
    EXPECT_FALSE(embeddedAudioCover(tmp.filePath(QStringLiteral("bare.mp3"))));
    EXPECT_FALSE(embeddedAudioCover(tmp.filePath(QStringLiteral("missing.mp3"))));
    // The file exists and can be read, so its content, not a failed open, has to lead to the empty
    // result.
    writeText(tmp.filePath(QStringLiteral("junk.mp3")), QByteArray(5000, 'j'));
    EXPECT_FALSE(embeddedAudioCover(tmp.filePath(QStringLiteral("junk.mp3"))));
}
