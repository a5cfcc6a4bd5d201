/*
 * Pins down what typeOf() answers for a path when it has only the name to go by. The first test
 * holds its audio, video and image flags against the types GIO gives for the same extensions,
 * asked through a Python script. The second fixes the identifier, the playable flag and the raw
 * flag name by name, and the last puts a document's bytes behind a picture's name.
 */
#include "platform/linux/shared_mime_file_types.h"

#include "platform_test_support.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kest;
using kest::test::toolOutput;

// GIO guesses from the name alone when given no data: an independent reading of the same
// database.
TEST(SharedMimeFileTypes, ClassesAgreeWithGio)
{
    const QStringList extensions = {
        QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("flac"), QStringLiteral("wav"),
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("mkv"),
        QStringLiteral("webm"), QStringLiteral("avi"), QStringLiteral("jpg"), QStringLiteral("heic"),
        QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("tif"),
        QStringLiteral("bmp"), QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("xyz"),
    };
    // Prints one line per argument in the order given, so line i of the output answers
    // extensions[i]. The guess is a pair of type and certainty, of which [0] takes the type.
    const QString script = QStringLiteral(
        "import sys, gi\n"
        "gi.require_version('Gio', '2.0')\n"
        "from gi.repository import Gio\n"
        "for e in sys.argv[1:]:\n"
        "    print(Gio.content_type_get_mime_type(Gio.content_type_guess('x.' + e, None)[0]))\n");
    // Without trimmed() the newline after the last answer would give split() an extra empty entry,
    // and the size check below would fail.
    const QStringList gio = QString::fromUtf8(toolOutput(QStringLiteral("/usr/bin/python3"),
                                                      QStringList{QStringLiteral("-c"), script} + extensions))
                                .trimmed()
                                .split(QLatin1Char('\n'));
    // The loop indexes gio by position, so a short answer has to end the test here.
    ASSERT_EQ(gio.size(), extensions.size());

    SharedMimeFileTypes types;
    for (int i = 0; i < extensions.size(); ++i) {
        const FileType t = types.typeOf(QStringLiteral("/some/dir/x.") + extensions[i]);
        const QString &mime = gio[i];
        EXPECT_EQ(t.isAudio, mime.startsWith(QLatin1String("audio/"))) << qPrintable(extensions[i]);
        // Audio counts as audiovisual too: an audio/ type expects both isAudio and isAudiovisual,
        // a video/ type only the second.
        EXPECT_EQ(t.isAudiovisual, mime.startsWith(QLatin1String("audio/")) || mime.startsWith(QLatin1String("video/")))
            << qPrintable(extensions[i]);
        EXPECT_EQ(t.isImage, mime.startsWith(QLatin1String("image/"))) << qPrintable(extensions[i]);
    }
}

TEST(SharedMimeFileTypes, PlayableMoviesRawPicturesAndIdentifiers)
{
    SharedMimeFileTypes types;
    struct Case {
        const char *name;
        const char *identifier;
        bool playable;
        bool raw;
    };
    // The playable movies are mp4, mov and m4v; mkv and webm are known by identifier but not
    // playable. Of the pictures only bmp is not raw. "a.M4A" shows that the extension's case does
    // not matter, and a name without extension falls back to public.data.
    const Case cases[] = {
        {"a.mp3", "public.mp3", false, false},
        {"a.M4A", "com.apple.m4a-audio", false, false},
        {"a.mp4", "public.mpeg-4", true, false},
        {"a.mov", "com.apple.quicktime-movie", true, false},
        {"a.m4v", "com.apple.m4v-video", true, false},
        {"a.mkv", "org.matroska.mkv", false, false},
        {"a.webm", "org.webmproject.webm", false, false},
        {"a.jpeg", "public.jpeg", false, true},
        {"a.heic", "public.heic", false, true},
        {"a.heif", "public.heif", false, true},
        {"a.png", "public.png", false, true},
        {"a.gif", "com.compuserve.gif", false, true},
        {"a.webp", "org.webmproject.webp", false, true},
        {"a.tiff", "public.tiff", false, true},
        {"a.bmp", "com.microsoft.bmp", false, false},
        {"noextension", "public.data", false, false},
    };
    for (const Case &c : cases) {
        const FileType t = types.typeOf(QString::fromUtf8(c.name));
        EXPECT_EQ(t.identifier, QString::fromUtf8(c.identifier)) << c.name;
        EXPECT_EQ(t.isPlayableMovie, c.playable) << c.name;
        EXPECT_EQ(t.isRawImage, c.raw) << c.name;
    }
}

TEST(SharedMimeFileTypes, ContentsAreNeverRead)
{
    // A file named like a picture that holds a document is still a picture by its name.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These bytes open with the PDF signature, so a look at the contents would contradict the
    // name.
    file.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    file.close();
    SharedMimeFileTypes types;
    const FileType t = types.typeOf(path);
    EXPECT_EQ(t.identifier, QStringLiteral("public.png"));
    EXPECT_TRUE(t.isRawImage);
}
