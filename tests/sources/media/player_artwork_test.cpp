/*
 * Checks how a player's cover is found and turned into a scaled JPEG, from a video page's address,
 * Music's raw data, the address Spotify's script returns, or a local file. Whatever goes wrong on
 * the way has to end in an empty optional, and soon. Transfers from the picture server run on a
 * helper thread, because the server needs the events of the test's own thread and a blocking
 * download there would wait for itself.
 */
#include "fakes/recording_script_runner.h"
#include "support/picture_server.h"
#include "sources/media/player_artwork.h"
#include "sources/media/player_scripts.h"
#include "support/wait.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;

// Encodes one flat colour, since the tests look at the size and not at the content. The buffer
// writes straight into the array, which would stay empty if the format could not be written.
QByteArray picture(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// No artwork gives an invalid QSize and bytes that do not decode give 0x0, so neither can pass for
// a real cover.
QSize jpegSize(const std::optional<QByteArray> &jpeg)
{
    return jpeg ? QImage::fromData(*jpeg, "JPEG").size() : QSize();
}

// Runs blocking work on a worker thread, as the media worker does, while this thread keeps
// serving the test's server.
std::optional<QByteArray> onWorker(std::function<std::optional<QByteArray>()> work)
{
    // Written by the worker and read here only after it has ended, so it needs no lock.
    std::optional<QByteArray> result;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = work(); }));
    worker->start();
    if (!test::waitUntil([&] { return worker->isFinished(); }, 60s))
        ADD_FAILURE() << "the download never finished";
    // Also reached after a timeout: the worker's function refers to this frame, so returning while
    // it still runs is not possible.
    worker->wait();
    return result;
}

TEST(PlayerArtwork, BuildsVideoThumbnailAddresses)
{
    const QString host = QStringLiteral("thumbs.test");
    // The id ends up in the path of the thumbnail's address, so it may not hold characters that
    // would alter that path: a slash, dot, space or plus gives no address, even when
    // percent-encoded. Letters outside ASCII are accepted and encoded again. Of two v parameters
    // the first counts.
    const std::pair<const char *, const char *> cases[] = {
        {"https://video.test/watch?v=abc_-1", "https://thumbs.test/vi/abc_-1/hqdefault.jpg"},
        {"https://video.test/watch?x=1&v=ok&v=second", "https://thumbs.test/vi/ok/hqdefault.jpg"},
        {"https://video.test/watch?v=%EA%B0%80%EB%82%98", "https://thumbs.test/vi/%EA%B0%80%EB%82%98/hqdefault.jpg"},
        {"https://video.test/watch?v=ab%2Fc", nullptr},
        {"https://video.test/watch?v=ab.c", nullptr},
        {"https://video.test/watch?v=a%20b", nullptr},
        {"https://video.test/watch?v=a+b", nullptr},
        {"https://video.test/watch?v=", nullptr},
        {"https://video.test/watch?list=abc", nullptr},
        {"", nullptr},
    };
    for (const auto &[page, expected] : cases) {
        const std::optional<QUrl> address = videoThumbnailAddress(QString::fromUtf8(page), host);
        // Compared in fully encoded form, as the default text of a QUrl may show such letters
        // decoded.
        if (expected)
            EXPECT_EQ(address.value_or(QUrl()).toString(QUrl::FullyEncoded), QString::fromUtf8(expected)) << page;
        else
            EXPECT_EQ(address, std::nullopt) << page;
    }
    EXPECT_EQ(videoThumbnailAddress(QStringLiteral("https://video.test/watch?v=abc"), QString()), std::nullopt)
        << "no host set: no thumbnails";
    // A port is part of an acceptable host; a path or query, as in the next case, is not, because
    // it would change which address is asked for.
    EXPECT_EQ(videoThumbnailAddress(QStringLiteral("https://video.test/watch?v=abc"), QStringLiteral("127.0.0.1:8443"))
                  ->toString(),
              QStringLiteral("https://127.0.0.1:8443/vi/abc/hqdefault.jpg"));
    EXPECT_EQ(videoThumbnailAddress(QStringLiteral("https://video.test/watch?v=abc"), QStringLiteral("evil.test/x?")),
              std::nullopt);
}

TEST(PlayerArtwork, VideoThumbnailOverHttpsWithTheTestAuthority)
{
    test::PictureServer server;
    ASSERT_TRUE(server.start());
    server.serve(QStringLiteral("/vi/abc_-1/hqdefault.jpg"), picture(2000, 1000, "JPEG"));
    const VideoPageSettings video{QStringLiteral("video.test/watch"), server.host()};
    NowPlaying item;
    item.app = QStringLiteral("YouTube");
    // For a video item the album field carries the page's address, and the thumbnail's address is
    // built from it.
    item.album = QStringLiteral("https://video.test/watch?v=abc_-1");
    RecordingScriptRunner runner;

    ArtworkDownloader::Options trusting;
    trusting.tls = server.clientTls();
    const ArtworkDownloader downloader(trusting);
    // Thumbnails are scaled to 480 on the longer side, so 2000x1000 gives 480x240, where the
    // covers of the other players get 400.
    EXPECT_EQ(jpegSize(onWorker([&] { return fetchArtwork(item, runner, downloader, video); })), QSize(480, 240));
    EXPECT_EQ(server.requestedPaths(), QStringList{QStringLiteral("/vi/abc_-1/hqdefault.jpg")});
    EXPECT_TRUE(runner.scripts().isEmpty());

    const ArtworkDownloader untrusting;
    EXPECT_EQ(onWorker([&] { return fetchArtwork(item, runner, untrusting, video); }), std::nullopt)
        << "without the test authority the certificate is refused";

    item.album = QStringLiteral("https://video.test/watch?v=missing");
    EXPECT_EQ(onWorker([&] { return fetchArtwork(item, runner, downloader, video); }), std::nullopt) << "404";

    // The request succeeds this time, and it is the decoding that has to fail.
    server.serve(QStringLiteral("/vi/text/hqdefault.jpg"), "not a picture");
    item.album = QStringLiteral("https://video.test/watch?v=text");
    EXPECT_EQ(onWorker([&] { return fetchArtwork(item, runner, downloader, video); }), std::nullopt);
}

TEST(PlayerArtwork, GivesUpOnAServerThatNeverAnswers)
{
    test::PictureServer server;
    ASSERT_TRUE(server.start());
    server.stall();
    ArtworkDownloader::Options options;
    options.tls = server.clientTls();
    // Far below the 60 s that onWorker allows, so it is the downloader's own limit that ends the
    // transfer.
    options.timeout = 300ms;
    const ArtworkDownloader downloader(options);
    const QUrl address(QStringLiteral("https://%1/cover.jpg").arg(server.host()));
    EXPECT_EQ(onWorker([&] { return downloader.download(address); }), std::nullopt);

    // Needs no worker, as this address does not lead to the test's server and so does not depend
    // on this thread's events.
    EXPECT_EQ(downloader.download(QUrl(QStringLiteral("ftp://127.0.0.1/cover.jpg"))), std::nullopt);
}

TEST(PlayerArtwork, MusicAndSpotifyCovers)
{
    test::PictureServer server;
    ASSERT_TRUE(server.start());
    server.serve(QStringLiteral("/cover.png"), picture(2000, 1000, "PNG"));
    ArtworkDownloader::Options trusting;
    trusting.tls = server.clientTls();
    const ArtworkDownloader downloader(trusting);
    RecordingScriptRunner runner;
    NowPlaying item;

    item.app = QStringLiteral("Music");
    EXPECT_EQ(fetchArtwork(item, runner, downloader, {}), std::nullopt) << "Music not answering";
    runner.answer(playerScripts::musicArtwork(), QStringLiteral("«data tdta…»"), picture(2000, 1000, "PNG"));
    EXPECT_EQ(jpegSize(fetchArtwork(item, runner, downloader, {})), QSize(400, 200)) << "the raw data, not the text";

    item.app = QStringLiteral("Spotify");
    runner.answer(playerScripts::spotifyArtworkAddress(), QStringLiteral("https://%1/cover.png").arg(server.host()));
    // Here the script's text is the address and the picture comes over the network, hence the
    // worker; Music's cover above needed none.
    EXPECT_EQ(jpegSize(onWorker([&] { return fetchArtwork(item, runner, downloader, {}); })), QSize(400, 200));
    runner.answer(playerScripts::spotifyArtworkAddress(), QStringLiteral("not an address"));
    EXPECT_EQ(fetchArtwork(item, runner, downloader, {}), std::nullopt);

    // The count before and after shows that an app without a known source of covers is not asked
    // anything.
    const qsizetype scripts = runner.scripts().size();
    item.app = QStringLiteral("Radio");
    EXPECT_EQ(fetchArtwork(item, runner, downloader, {}), std::nullopt);
    EXPECT_EQ(runner.scripts().size(), scripts);
}

// Runs work on a worker thread that must end within the deadline. Nothing stops a read
// that never ends, so one still running then fails the test and ends the process.
std::optional<QByteArray> withinDeadline(const char *what, std::function<std::optional<QByteArray>()> work,
                                         std::function<void()> unblock = {})
{
    // The worker writes here by reference, so this frame has to outlast it. That is why the
    // function either joins the worker or ends the process.
    std::optional<QByteArray> result;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = work(); }));
    worker->start();
    // Short, as a read of /dev/zero grows without end meanwhile.
    if (!worker->wait(QDeadlineTimer(2s))) {
        ADD_FAILURE() << what << ": still reading after 2 s";
        // A blocked read may be freed from outside. It then gets one more second to end, so that
        // the remaining tests can still run.
        if (unblock)
            unblock();
        if (!worker->wait(QDeadlineTimer(1s))) {
            // _Exit need not write out buffered streams, so without this the failure reported
            // above could be lost.
            std::fflush(nullptr);
            // Returning would destroy a QThread that is still running, together with the result it
            // writes to. _Exit stops at once and runs no destructors.
            std::_Exit(1);
        }
    }
    return result;
}

TEST(PlayerArtwork, LocalPicturesAreRegularFilesWithinTheSizeLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cover.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray jpeg = picture(300, 600, "JPEG");
    file.write(jpeg);
    file.close();
    const ArtworkDownloader downloader;
    EXPECT_EQ(jpegSize(artworkFromAddress(QUrl::fromLocalFile(path), downloader, 400)), QSize(200, 400));
    EXPECT_EQ(artworkFromAddress(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.jpg"))), downloader, 400),
              std::nullopt);

    ArtworkDownloader::Options small;
    // One byte less than the file, so the same picture that was accepted above is now just over
    // the limit.
    small.maxBytes = jpeg.size() - 1;
    EXPECT_EQ(artworkFromAddress(QUrl::fromLocalFile(path), ArtworkDownloader(small), 400), std::nullopt);

    // A pipe would block the opening until a writer comes, a device never ends: neither is
    // read, and the answer comes at once.
    const QString fifo = dir.filePath(QStringLiteral("cover.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(withinDeadline(
                  "a FIFO", [&] { return artworkFromAddress(QUrl::fromLocalFile(fifo), downloader, 400); },
                  [&] {
                      QFile writer(fifo);
                      writer.open(QIODevice::WriteOnly); // lets a blocked open return
                  }),
              std::nullopt);
    EXPECT_EQ(withinDeadline("/dev/zero",
                             [&] { return artworkFromAddress(QUrl::fromLocalFile(QStringLiteral("/dev/zero")), downloader, 400); }),
              std::nullopt);
}

} // namespace
} // namespace kest
