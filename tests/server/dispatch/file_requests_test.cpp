#include "dispatch_rig.h"

#include "server/dispatch/dispatch_limits.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

QImage square()
{
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// One request starts at most 60 renders, of the admitted paths only, each at 160 x 160
// pixels; a path listed twice is answered twice, one that renders nothing not at all.
TEST(FileRequests, ThumbnailsRenderTheAdmittedPathsOfTheFirstSixty)
{
    DispatchRig rig;
    QList<QString> paths;
    for (int i = 0; i < 100; ++i) {
        paths.append(QStringLiteral("/pictures/p%1.png").arg(i));
        rig.files.thumbnails->images.insert(paths.last(), square());
    }
    paths[3] = QStringLiteral("/pictures/../../etc/p3.png"); // refused by the path rule
    paths[4] = QStringLiteral("/pictures/none.png");          // nothing renders
    paths[5] = paths[6];                                        // asked twice

    rig.serve(msg::Thumbnails{paths});
    rig.settle();

    EXPECT_EQ(rig.files.thumbnails->requests.size(), 59);
    for (const auto &[path, size] : std::as_const(rig.files.thumbnails->requests))
        EXPECT_EQ(size, QSize(160, 160)) << qPrintable(path);
    const QList<msg::Thumbnail> answers = rig.repliesOf<msg::Thumbnail>();
    ASSERT_EQ(answers.size(), 58);
    QStringList answered;
    for (const msg::Thumbnail &t : answers) {
        answered.append(t.path);
        EXPECT_FALSE(QImage::fromData(t.png, "PNG").isNull());
    }
    EXPECT_EQ(answered.count(paths[6]), 2);
    for (int i = 60; i < 100; ++i)
        EXPECT_FALSE(answered.contains(paths[i]));
    EXPECT_FALSE(answered.contains(paths[3]));

    rig.serve(msg::Thumbnails{});
    rig.settle();
    EXPECT_EQ(rig.files.thumbnails->requests.size(), 59);
}

// Slow thumbnails render a few at a time on their own pool: a listing and a range read sent
// after 60 of them are answered while every render still hangs.
TEST(FileRequests, ListingAndRangeReadNeverWaitBehindThumbnails)
{
    DispatchRig rig;
    QTemporaryDir dir;
    writeFile(dir.filePath("song.mp3"), QByteArray(5000, 'x'));
    QList<QString> paths;
    for (int i = 0; i < 60; ++i) {
        paths.append(dir.filePath(QStringLiteral("p%1.png").arg(i)));
        rig.files.thumbnails->images.insert(paths.last(), square());
    }
    rig.files.thumbnails->hold();

    rig.serve(msg::Thumbnails{paths});
    ASSERT_TRUE(waitUntil([&] { return rig.files.thumbnails->requestCount() == dispatch::thumbnailThreads; }));
    rig.serve(msg::ListFolder{dir.path()});
    rig.serve(msg::ReadRange{dir.filePath("song.mp3"), 0, 10});
    const bool answered = waitUntil([&] {
        return !rig.repliesOf<msg::Folder>().isEmpty() && !rig.repliesOf<msg::RangeData>().isEmpty();
    }, std::chrono::seconds(30));
    const qsizetype rendersMeanwhile = rig.files.thumbnails->requestCount();
    rig.files.thumbnails->release();
    rig.settle();

    EXPECT_TRUE(answered);
    EXPECT_EQ(rendersMeanwhile, dispatch::thumbnailThreads);
    EXPECT_EQ(rig.repliesOf<msg::Thumbnail>().size(), 60);
}

std::string addresses(const QList<QUrl> &files)
{
    QStringList texts;
    for (const QUrl &file : files)
        texts.append(file.toString(QUrl::FullyEncoded));
    return texts.join(QLatin1Char(' ')).toStdString();
}

// Open and reveal act only on what the path rule admits, and never answer. Sent as a
// hostile tablet sent them, as lines on the link: a path that is not absolute or holds a
// NUL reaches neither; an admitted one reaches the opener as the address of its standard
// form, never as the text sent.
TEST(FileRequests, OpenAndRevealOnlyTheAddressOfTheAdmittedPath)
{
    DispatchRig rig;
    const char *refused[] = {
        R"("\u0000/etc/shadow")",
        R"("/etc/shadow\u0000.png")",
        R"("")",
        R"("/home/u/a.txt\u0000/../../../etc/shadow")",
        R"("etc/shadow")",
        R"("/../etc/shadow")",
    };
    const char *admitted[] = {R"("/home/u/x/../a #1%20.txt")", R"("/home/u/./b.txt")"};
    auto lines = [](const char *path) {
        QByteArray both;
        for (const char *kind : {"openPath", "revealPath"})
            both += QByteArray(R"({"v":1,"msg":{")") + kind + R"(":{"_0":)" + path + "}}}\n";
        return both;
    };
    for (const char *path : refused)
        rig.connection->arrive(lines(path));
    for (const char *path : admitted)
        rig.connection->arrive(lines(path));
    rig.settle();

    const QList<QUrl> expected{QUrl::fromLocalFile(QStringLiteral("/home/u/a #1%20.txt")),
                               QUrl::fromLocalFile(QStringLiteral("/home/u/b.txt"))};
    EXPECT_EQ(addresses(rig.fakes.fileOpener->opened), addresses(expected));
    EXPECT_EQ(addresses(rig.fakes.fileOpener->revealed), addresses(expected));
    EXPECT_EQ(addresses(expected), "file:///home/u/a%20%231%2520.txt file:///home/u/b.txt");

    rig.server->setDesktop({}); // before the sidebar exists nothing is served
    rig.connection->arrive(lines(admitted[1]));
    rig.settle();
    EXPECT_EQ(rig.fakes.fileOpener->opened.size(), 2);
    EXPECT_EQ(rig.fakes.fileOpener->revealed.size(), 2);
    EXPECT_TRUE(rig.replies().isEmpty());
}

// A listing is always answered with the path as asked, empty when refused or unreadable;
// a range only when it could be read. A path that is not absolute, or holds a NUL, is
// refused like one that climbs above "/", though each below names a file that exists.
TEST(FileRequests, FolderAlwaysAnsweredRangeOnlyWhenRead)
{
    DispatchRig rig;
    QTemporaryDir dir;
    writeFile(dir.filePath("song.mp3"), QByteArray(5000, 'x'));
    writeFile(dir.filePath("notes.txt"), "text");
    const QString refused = QStringLiteral("/..") + dir.path(); // a ".." with nothing before it
    const QString relative = QDir::current().relativeFilePath(dir.path());
    const QString withNul = dir.filePath("song.mp3") + QChar(u'\0') + QStringLiteral("/../song.mp3");

    rig.serve(msg::ListFolder{dir.path()});
    rig.serve(msg::ListFolder{refused});
    rig.serve(msg::ListFolder{dir.filePath("missing")});
    rig.serve(msg::ReadRange{dir.filePath("song.mp3"), 4990, 100});
    rig.serve(msg::ReadRange{dir.filePath("notes.txt"), 0, 10});
    rig.serve(msg::ReadRange{refused + QStringLiteral("/song.mp3"), 0, 10});
    rig.serve(msg::ListFolder{relative});
    rig.serve(msg::ReadRange{relative + QStringLiteral("/song.mp3"), 0, 10});
    rig.serve(msg::ReadRange{withNul, 0, 10});
    rig.settle();

    QMap<QString, int> listed;
    for (const msg::Folder &f : rig.repliesOf<msg::Folder>())
        listed.insert(f.path, int(f.items.size()));
    EXPECT_EQ(listed, (QMap<QString, int>{
                          {dir.path(), 2}, {refused, 0}, {dir.filePath("missing"), 0}, {relative, 0}}));

    const QList<msg::RangeData> ranges = rig.repliesOf<msg::RangeData>();
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(ranges[0].path, dir.filePath("song.mp3"));
    EXPECT_EQ(ranges[0].offset, 4990);
    EXPECT_EQ(ranges[0].data, QByteArray(10, 'x'));
}

} // namespace
