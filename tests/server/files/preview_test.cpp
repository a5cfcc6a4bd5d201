/*
 * Checks what a preview carries for each kind of file: the raw bytes, a re-encoded JPEG, a media
 * type with size and cover, a rendered page or only a note. Most tests name a sample; path()
 * creates it on first use and preview() passes it through the real Linux services. Samples and
 * services last for the whole suite, so later tests reuse what earlier ones made and must not
 * modify it. The tests at the end work without the fixture, on the encoders alone and on fakes
 * that record the sizes requested.
 */
#include "server/files/preview_builder.h"

#include "file_test_support.h"
#include "server/files/image_encoding.h"
#include "server/files/linux_file_services.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace kest;
using namespace kest::test;

namespace {

// The notes are compared as whole strings, so they have to match the builder's text character for
// character.
const QString refusedNote = QStringLiteral("볼 수 없는 위치예요");
const QString videoNote = QStringLiteral("이 동영상 형식은 아이패드에서 재생할 수 없어요 (MP4·MOV만)");
const QString noPreviewNote = QStringLiteral("이 파일은 미리보기를 만들 수 없어요");

// A one-page PDF with a correct cross-reference table.
QByteArray minimalPdf()
{
    // Object numbers come from the position in this list, starting at 1. References such as "2 0
    // R" depend on that order, so a new object belongs at the end.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
        "<< /Length 35 >>\nstream\n0 0 1 rg 20 20 160 260 re f\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, because the table needs the byte where "1 0 obj"
        // begins. The header line is 9 bytes, so the first offset is 9.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    // The table has one entry more than there are objects: entry 0 is the head of the free list,
    // with generation 65535.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, which is why the offset is padded to ten digits and a
    // space precedes the newline: 9 becomes "0000000009 00000 n ".
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
         + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The JPEG with an EXIF block that says how to turn it (6: a quarter turn clockwise).
QByteArray withOrientation(const QByteArray &jpeg, quint8 orientation)
{
    // The lengths are given explicitly because the literals contain NUL bytes, and a plain
    // conversion would stop at the first one. The one-byte value sits first in its four-byte
    // little-endian field, followed by three zeros.
    const QByteArray tiff = QByteArray("II*\0\x08\0\0\0", 8)           // little-endian, first IFD at 8
                          + QByteArray("\x01\0", 2)                       // one entry
                          + QByteArray("\x12\x01\x03\0\x01\0\0\0", 8) // Orientation, SHORT, count 1
                          + QByteArray(1, char(orientation)) + QByteArray(3, '\0')
                          + QByteArray(4, '\0');                           // no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker. Here the body is 6 + 26 =
    // 32 bytes, so the length is 34, stored high byte first as 00 22.
    const int length = body.size() + 2;
    QByteArray app1 = QByteArray("\xff\xe1", 2);
    app1.append(char(length >> 8)).append(char(length & 0xff)).append(body);
    // The first two bytes are the start-of-image marker; the EXIF segment goes right behind it and
    // the rest of the picture follows unchanged.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Real files made by ImageMagick and ffmpeg when a test first asks for them, read through
// the real Linux services.
class Preview : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The statics are pointers so that the folder
    // and the services are created here and not during static initialisation.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        services = new FileServices(linuxFileServices());
    }
    static void TearDownTestSuite()
    {
        delete services;
        delete dir;
    }

    // A name that make() does not know gives a path with no file behind it, which the tests for
    // missing files rely on.
    static QString path(const char *name)
    {
        const QString p = dir->filePath(QString::fromUtf8(name));
        if (!QFileInfo::exists(p))
            make(QByteArray(name));
        return p;
    }

    // The tools run inside the temporary folder, so the bare name is enough for them, while
    // writeFile needs the full path. Some samples are built from others through path(), such as
    // clip.mkv from clip.mp4, so these dependencies must not form a circle. If a tool fails, the
    // file stays missing and the next request tries again.
    static void make(const QByteArray &name)
    {
        const QString out = QString::fromUtf8(name);
        const auto picture = [&](const char *size, const char *color) {
            run(QStringLiteral("convert"), {QStringLiteral("-size"), QString::fromUtf8(size),
                                            QStringLiteral("xc:") + QString::fromUtf8(color), out}, dir->path());
        };
        // The output name comes last, where ffmpeg expects it, and its extension selects the
        // container. The -y option stops ffmpeg from asking before it overwrites.
        const auto ffmpeg = [&](const QStringList &args) {
            run(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                      QStringLiteral("error"), QStringLiteral("-y")} + args + QStringList{out},
                dir->path());
        };
        if (name == "photo.jpg") // about 2.5 MB of noise that JPEG cannot squeeze
            run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("1800x1450"), QStringLiteral("xc:gray"),
                                            QStringLiteral("+noise"), QStringLiteral("Random"), QStringLiteral("-quality"),
                                            QStringLiteral("98"), out}, dir->path());
        else if (name == "a.png")
            picture("300x200", "red");
        else if (name == "a.webp")
            picture("300x200", "green");
        else if (name == "a.heic")
            picture("320x240", "blue");
        else if (name == "big.bmp")
            picture("7000x3000", "red");
        else if (name == "plain.jpg")
            picture("400x200", "red");
        else if (name == "cover.jpg")
            picture("500x500", "orange");
        else if (name == "turned.jpg")
            writeFile(dir->filePath(out), withOrientation(readFile(path("plain.jpg")), 6));
        else if (name == "song.mp3")
            ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"),
                    QStringLiteral("-i"), path("cover.jpg"), QStringLiteral("-map"), QStringLiteral("0"),
                    QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                    QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-id3v2_version"), QStringLiteral("3"),
                    QStringLiteral("-metadata:s:v"), QStringLiteral("comment=Cover (front)")});
        else if (name == "clip.mp4")
            ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=duration=1:size=64x64:rate=10"), QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p")});
        else if (name == "clip.mkv")
            ffmpeg({QStringLiteral("-i"), path("clip.mp4"), QStringLiteral("-c"), QStringLiteral("copy")});
        else if (name == "notes.txt")
            writeFile(dir->filePath(out), "안녕하세요\n");
        else if (name == "doc.pdf")
            writeFile(dir->filePath(out), minimalPdf());
        else if (name == "broken.jpg" || name == "broken.bmp") // a JPEG is sent undecoded, a BMP needs decoding
            writeFile(dir->filePath(out), QByteArray(3'000'000, '\x5a'));
        else if (name == "folder.png" || name == "album.heic")
            QDir(dir->path()).mkdir(out);
        else if (name == "pipe.bmp" || name == "pipe.jpg")
            ::mkfifo(QFile::encodeName(dir->filePath(out)).constData(), 0600);
        // Anything else stays missing.
    }

    // The root "/" admits all the samples; tests of refusal call makePreview with their own roots.
    static PreviewData preview(const char *name)
    {
        return makePreview(path(name), {root(QStringLiteral("/"))}, *services);
    }

    static QTemporaryDir *dir;
    static FileServices *services;
};

QTemporaryDir *Preview::dir = nullptr;
FileServices *Preview::services = nullptr;

} // namespace

TEST_F(Preview, RawPictures)
{
    // broken.jpg is one repeated byte and no JPEG at all, yet it comes back unchanged, so for
    // these types the content is not checked by decoding.
    for (const char *name : {"photo.jpg", "a.png", "a.webp", "a.heic", "broken.jpg"}) {
        const PreviewData p = preview(name);
        EXPECT_EQ(p.path, path(name));
        EXPECT_EQ(p.name, QString::fromUtf8(name));
        ASSERT_TRUE(p.file) << name;
        EXPECT_EQ(*p.file, readFile(path(name))) << name;
        EXPECT_EQ(p.fileName, QString::fromUtf8(name));
        EXPECT_FALSE(p.image || p.note || p.audioType || p.size || p.video || p.transferID || p.transferSize) << name;
    }
    // Guards the sample itself: were the noise to compress well, the test would no longer cover a
    // large raw photo.
    EXPECT_GT(readFile(path("photo.jpg")).size(), 2'000'000);
}

TEST_F(Preview, OtherPicturesAreReencoded)
{
    const PreviewData p = preview("big.bmp");
    ASSERT_TRUE(p.file);
    EXPECT_EQ(p.fileName, QStringLiteral("big.jpg"));
    const QImage jpeg = QImage::fromData(*p.file, "JPEG");
    // The width goes from 7000 to 6000, so the height becomes 3000 * 6000 / 7000 = 2571.4; the
    // tolerance below allows either rounding.
    EXPECT_EQ(jpeg.width(), 6000);
    EXPECT_NEAR(jpeg.height(), 2571, 1);
    EXPECT_FALSE(p.image || p.note);
}

TEST_F(Preview, OversizedRawPictureIsReencoded)
{
    // JPEG readers stop at the end-of-image marker, so padding keeps the picture readable.
    QTemporaryDir tmp;
    // The extra dot checks that only the last suffix is replaced when the name is built.
    const QString big = tmp.filePath(QStringLiteral("huge.photo.jpg"));
    ASSERT_TRUE(QFile::copy(path("a.png"), tmp.filePath(QStringLiteral("src.png"))));
    run(QStringLiteral("convert"), {tmp.filePath(QStringLiteral("src.png")), big});
    // truncate also lengthens a file, filling it with zeros, so this one grows to 40,000,001 bytes
    // while its picture stays 300 by 200.
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), 40'000'001), 0);

    const PreviewData p = makePreview(big, {root(QStringLiteral("/"))}, *services);
    ASSERT_TRUE(p.file);
    EXPECT_EQ(p.fileName, QStringLiteral("huge.photo.jpg"));
    // The raw file is over 40 million bytes, so a result under one million proves that the picture
    // was encoded again.
    EXPECT_LT(p.file->size(), 1'000'000);
    EXPECT_EQ(QImage::fromData(*p.file).size(), QSize(300, 200));
}

TEST_F(Preview, AudioCarriesTypeSizeAndCover)
{
    const PreviewData p = preview("song.mp3");
    EXPECT_EQ(p.audioType, QStringLiteral("public.mp3"));
    EXPECT_EQ(p.size, readFile(path("song.mp3")).size());
    ASSERT_TRUE(p.image);
    const QImage cover = QImage::fromData(*p.image, "JPEG");
    // The cover keeps its own size: it is not enlarged to the 1200 by 1200 that is requested for
    // audio.
    EXPECT_EQ(cover.size(), QSize(500, 500));
    // The sample is plain orange, about (255, 165, 0). JPEG shifts colours slightly, hence ranges
    // and not exact values.
    const QColor c = cover.pixelColor(250, 250);
    EXPECT_GT(c.red(), 200);
    EXPECT_GT(c.green(), 120);
    EXPECT_LT(c.blue(), 60);
    EXPECT_FALSE(p.file || p.video || p.note);

    // A missing file still names its type, with size 0 and no cover.
    const PreviewData missing = preview("missing.mp3");
    EXPECT_EQ(missing.audioType, QStringLiteral("public.mp3"));
    EXPECT_EQ(missing.size, 0);
    EXPECT_FALSE(missing.image || missing.note);
}

TEST_F(Preview, Video)
{
    const PreviewData mp4 = preview("clip.mp4");
    // The audioType field names the media type of a video as well; the video flag is what sets the
    // two apart.
    EXPECT_EQ(mp4.audioType, QStringLiteral("public.mpeg-4"));
    EXPECT_EQ(mp4.size, readFile(path("clip.mp4")).size());
    EXPECT_EQ(mp4.video, true);
    EXPECT_FALSE(mp4.file || mp4.image || mp4.note);

    // This clip holds the same streams as the MP4, copied without encoding, so the container alone
    // decides that it gets the note.
    const PreviewData mkv = preview("clip.mkv");
    EXPECT_EQ(mkv.note, videoNote);
    EXPECT_FALSE(mkv.file || mkv.image || mkv.audioType || mkv.size || mkv.video);
}

TEST_F(Preview, OtherFiles)
{
    const PreviewData text = preview("notes.txt");
    EXPECT_EQ(text.file, readFile(path("notes.txt")));
    EXPECT_EQ(text.fileName, QStringLiteral("notes.txt"));
    EXPECT_FALSE(text.note || text.audioType || text.video);

    const PreviewData pdf = preview("doc.pdf");
    EXPECT_EQ(pdf.file, minimalPdf());
    ASSERT_TRUE(pdf.image) << "the first page renders";
    const QImage page = QImage::fromData(*pdf.image, "JPEG");
    // The page is 200 by 300 points, so the height is the limiting side: within 1800 by 2400 it
    // can be at most 1600 by 2400.
    EXPECT_LE(page.width(), 1800);
    EXPECT_LE(page.height(), 2400);
    EXPECT_GT(page.height(), page.width());

    // An undecodable BMP falls through to here and travels as it is.
    const PreviewData bmp = preview("broken.bmp");
    EXPECT_EQ(bmp.file, readFile(path("broken.bmp")));
    EXPECT_EQ(bmp.fileName, QStringLiteral("broken.bmp"));

    // A folder has no bytes and no picture; neither has a pipe, which is never opened.
    for (const char *name : {"folder.png", "album.heic", "pipe.bmp", "pipe.jpg"}) {
        // Two of these names end in .heic and .jpg, types that are otherwise sent raw, so the
        // extension alone is not enough. Opening a pipe to read blocks until a writer appears, so
        // a wrong open would hang the test here and not fail it.
        const PreviewData p = preview(name);
        EXPECT_FALSE(p.file || p.image) << name;
        EXPECT_EQ(p.note, noPreviewNote) << name;
    }
}

TEST_F(Preview, TheNameIsThePathsLastComponent)
{
    // The names are checked with no roots at all, so each request is refused and still gets its
    // name. An empty path resolves to the current folder and takes that folder's name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/a/b.txt"), QStringLiteral("b.txt")},
        {QStringLiteral("/a/b/"), QStringLiteral("b")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("///"), QStringLiteral("/")},
        {QStringLiteral("relative"), QStringLiteral("relative")},
        {QString(), QDir::current().dirName()},
    };
    for (const auto &[requested, name] : cases)
        EXPECT_EQ(makePreview(requested, {}, *services).name, name) << requested.toStdString();
}

TEST_F(Preview, RefusedPathHasOnlyTheNote)
{
    const PreviewData p = makePreview(path("a.png"), {}, *services);
    EXPECT_EQ(p.path, path("a.png"));
    EXPECT_EQ(p.name, QStringLiteral("a.png"));
    EXPECT_EQ(p.note, refusedNote);
    EXPECT_FALSE(p.file || p.fileName || p.image || p.audioType || p.size || p.video);

    // Nothing stands before the ".." to take back, so the path is refused even though "/" is a
    // root.
    const PreviewData dots = makePreview(QStringLiteral("/../etc/passwd"), {root(QStringLiteral("/"))}, *services);
    EXPECT_EQ(dots.name, QStringLiteral("passwd"));
    EXPECT_EQ(dots.note, refusedNote);
}

TEST_F(Preview, CompletionRunsOnce)
{
    // The count is read right after the call, with no event loop in between, so the completion has
    // to run before buildPreview returns. That is also why it can capture a local by reference.
    int calls = 0;
    buildPreview(path("a.png"), {root(QStringLiteral("/"))}, *services, [&](PreviewData p) {
        ++calls;
        EXPECT_TRUE(p.file);
    });
    EXPECT_EQ(calls, 1);
}

TEST_F(Preview, DownscaledJpegIsUprightAndBounded)
{
    // The stored picture is 400 by 200 and its orientation asks for a quarter turn, so the upright
    // result is 200 by 400. The limit of 6000 does not enlarge it.
    const auto turned = downscaledJPEG(path("turned.jpg"), 6000, 92, *services->images);
    ASSERT_TRUE(turned);
    EXPECT_EQ(QImage::fromData(*turned).size(), QSize(200, 400));
    // The limit applies to the longer side, whichever way the picture is turned: 400 shrinks to
    // 100, so 200 shrinks to 50.
    const auto turnedSmall = downscaledJPEG(path("turned.jpg"), 100, 92, *services->images);
    ASSERT_TRUE(turnedSmall);
    EXPECT_EQ(QImage::fromData(*turnedSmall).size(), QSize(50, 100));

    const auto heic = downscaledJPEG(path("a.heic"), 100, 92, *services->images);
    ASSERT_TRUE(heic);
    const QImage small = QImage::fromData(*heic);
    // From 320 by 240, the longer side becomes 100 and the other 240 * 100 / 320 = 75.
    EXPECT_EQ(small.size(), QSize(100, 75));
    EXPECT_GT(small.pixelColor(50, 37).blue(), 200);

    EXPECT_FALSE(downscaledJPEG(path("notes.txt"), 6000, 92, *services->images));
}

TEST_F(Preview, Thumbnails)
{
    const QList<DesktopItem> sidebar{root(QStringLiteral("/"))};
    const auto png = fileThumbnailPNG(path("a.png"), sidebar, *services);
    ASSERT_TRUE(png);
    const QImage thumb = QImage::fromData(*png, "PNG");
    // The 300 by 200 picture fills the width of 160, which makes the height about 107; only its
    // upper bound is checked.
    EXPECT_EQ(thumb.width(), 160);
    EXPECT_LE(thumb.height(), 160);
    EXPECT_FALSE(fileThumbnailPNG(path("notes.txt"), sidebar, *services));
    EXPECT_FALSE(fileThumbnailPNG(path("missing.png"), sidebar, *services));
    EXPECT_FALSE(fileThumbnailPNG(path("a.png"), {}, *services));
}

TEST(PreviewEncoding, TransparencyBecomesWhiteInJpeg)
{
    QImage clear(10, 10, QImage::Format_ARGB32);
    // JPEG has no alpha, and these pixels hold black under zero opacity. Unless they are laid over
    // white first, they would come out black.
    clear.fill(Qt::transparent);
    const auto jpeg = quickLookJPEG(clear);
    ASSERT_TRUE(jpeg);
    EXPECT_GT(QImage::fromData(*jpeg).pixelColor(5, 5).lightness(), 250);
    EXPECT_FALSE(quickLookJPEG(QImage()));
    EXPECT_FALSE(thumbnailPNG(QImage()));
}

TEST(PreviewFakes, RequestsRenderingsAtTheirSizes)
{
    FakeFileServices fakes;
    QImage cover(50, 50, QImage::Format_RGB32);
    cover.fill(Qt::red);
    // Only this path gets a picture from the fake generator; the other request finds none and ends
    // with the note.
    fakes.thumbnails->images.insert(QStringLiteral("/m/a.mp3"), cover);
    const PreviewData audio = makePreview(QStringLiteral("/m/a.mp3"), {root(QStringLiteral("/"))}, fakes.services());
    EXPECT_TRUE(audio.image);
    const PreviewData other = makePreview(QStringLiteral("/m/x.bin"), {root(QStringLiteral("/"))}, fakes.services());
    EXPECT_EQ(other.note, noPreviewNote);
    // One request for each preview, in call order, so index 0 is the audio cover and index 1 the
    // general rendering.
    ASSERT_EQ(fakes.thumbnails->requests.size(), 2);
    EXPECT_EQ(fakes.thumbnails->requests[0].second, QSize(1200, 1200));
    EXPECT_EQ(fakes.thumbnails->requests[1].second, QSize(1800, 2400));
}
