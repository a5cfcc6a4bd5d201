/*
 * Checks the path from the desktop's wallpaper setting to the JPEG made for the tablet:
 * GSettingsDesktopPicture finds the picture's address, renderWallpaperJPEG() scales and crops it
 * to 2732 x 2048, and WallpaperRenderer delivers the result through a callback. Settings are
 * written with the real gsettings tool into a private key file. The crop is judged against
 * ImageMagick's own, and against pictures whose right pixels can be worked out by hand.
 */
#include "platform/linux/gsettings_desktop_picture.h"
#include "support/wait.h"
#include "server/wallpaper/render_wallpaper.h"
#include "server/wallpaper/wallpaper_renderer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kest {
namespace {

using namespace std::chrono_literals;

// Debian's own tools, whatever else is on the PATH.
const QString convert = QStringLiteral("/usr/bin/convert");
const QString compare = QStringLiteral("/usr/bin/compare");
const QString gsettings = QStringLiteral("/usr/bin/gsettings");

// Gives back both output streams joined, since ImageMagick's compare prints its measure on
// standard error. An empty environment means the program inherits that of the tests. The text
// "timed out" also comes back when the program could not be started.
QString run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("timed out");
    // Only a crash fails here, not the exit code: compare exits with 1 when two pictures merely
    // differ, which is normal for a JPEG beside its reference.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// A picture whose crop shows: a gradient across, a disc and a bar near each side.
void drawTestPicture(const QString &path, const QStringList &extra = {})
{
    // The gradient runs down a 500 x 1000 picture, and the quarter turn makes it 1000 x 500 with
    // the colours running across. The options in extra come just before the path, so they apply to
    // the writing of the file.
    run(convert, QStringList{QStringLiteral("-size"), QStringLiteral("500x1000"), QStringLiteral("gradient:red-blue"),
                             QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-fill"),
                             QStringLiteral("white"), QStringLiteral("-draw"), QStringLiteral("circle 500,250 500,380"),
                             QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("-draw"),
                             QStringLiteral("rectangle 180,40 240,460"), QStringLiteral("-draw"),
                             QStringLiteral("rectangle 760,40 820,460")} +
                extra + QStringList{path});
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
}

// The normalised root-mean-square difference ImageMagick measures between two pictures.
double rmse(const QString &a, const QString &b)
{
    const QString out = run(compare, {QStringLiteral("-metric"), QStringLiteral("RMSE"), a, b, QStringLiteral("null:")});
    // The output looks like "1310.7 (0.02)"; the number in brackets is the one scaled to 0 to 1,
    // so the limits do not depend on ImageMagick's bit depth.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\(([0-9.e-]+)\\)")).match(out);
    EXPECT_TRUE(m.hasMatch()) << out.toStdString();
    // 1.0 is the largest difference there is, so an unreadable measure cannot pass as a close
    // match.
    return m.hasMatch() ? m.captured(1).toDouble() : 1.0;
}

// Settings written by the desktop's own tool into a key file in a private folder, which
// the desktop-picture reader is then pointed at.
struct KeyfileSettings {
    QTemporaryDir home;
    // GLib's keyfile backend writes to this path below XDG_CONFIG_HOME, so it has to agree with
    // the folder that set() passes on.
    QString file() const { return home.filePath(QStringLiteral("glib-2.0/settings/keyfile")); }
    void set(const char *schema, const char *key, const QString &value)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The backend and the private config folder together keep the write out of the settings of
        // whoever runs the tests.
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        run(gsettings, {QStringLiteral("set"), QLatin1String(schema), QLatin1String(key), value}, env);
    }
};

TEST(RenderWallpaper, CoversTheTabletScreenLikeImageMagicksCoverCrop)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("w.png"));
    const QString webp = dir.filePath(QStringLiteral("w.webp"));
    drawTestPicture(png);
    // Lossless, so that the WebP holds the same pixels as the PNG and one limit on the difference
    // suits both.
    drawTestPicture(webp, {QStringLiteral("-define"), QStringLiteral("webp:lossless=true")});

    for (const QString &picture : {png, webp}) {
        // A new folder for each picture, so no setting is left from the one before.
        KeyfileSettings settings;
        settings.set("org.gnome.desktop.background", "picture-uri", QUrl::fromLocalFile(picture).toString());
        const std::optional<QUrl> url = GSettingsDesktopPicture(settings.file()).pictureURL();
        ASSERT_EQ(url, QUrl::fromLocalFile(picture));

        const std::optional<QByteArray> jpeg = renderWallpaperJPEG(*url);
        ASSERT_TRUE(jpeg);
        const QImage out = QImage::fromData(*jpeg, "JPEG");
        EXPECT_EQ(out.size(), QSize(2732, 2048));
        const QString outPath = dir.filePath(QStringLiteral("out.jpg"));
        QFile f(outPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*jpeg);
        f.close();

        // PPM is not compressed, so the only JPEG loss in the comparison is that of the rendered
        // picture.
        const QString reference = dir.filePath(QStringLiteral("reference.ppm"));
        // The ^ makes the size a minimum: 1000 x 500 is scaled by 4.096, the larger of 2.732 and
        // 4.096, to 4096 x 2048, and the centred extent then cuts 682 columns from each side. The
        // bars end up about 55 pixels inside the edges, where a wrong crop shows clearly.
        run(convert, {picture, QStringLiteral("-resize"), QStringLiteral("2732x2048^"), QStringLiteral("-gravity"),
                      QStringLiteral("center"), QStringLiteral("-extent"), QStringLiteral("2732x2048"), reference});
        EXPECT_LT(rmse(outPath, reference), 0.02) << picture.toStdString();

        // Cropped off-centre by a few pixels, the bars land elsewhere: the measure sees it.
        if (picture == png) {
            const QString shifted = dir.filePath(QStringLiteral("shifted.ppm"));
            // Rolls the reference 24 pixels to the right, the columns pushed out coming back in on
            // the left. The difference must then be over twice the limit for a match, which shows
            // that the limit can tell such a shift.
            run(convert, {reference, QStringLiteral("-roll"), QStringLiteral("+24+0"), shifted});
            EXPECT_GT(rmse(outPath, shifted), 0.04);
        }
    }
}

TEST(RenderWallpaper, ATallPictureIsCutEquallyAtTopAndBottom)
{
    // 2732 x 4096 in four bands of 1024 rows: scale 1, drawn from y = -1024, so the
    // second and third bands fill the screen.
    QTemporaryDir dir;
    QImage tall(2732, 4096, QImage::Format_RGB32);
    const QColor bands[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int band = 0; band < 4; ++band) {
        // Format_RGB32 stores each pixel as one QRgb, so a row can be filled directly; band 1, for
        // example, fills rows 1024 to 2047 with green.
        for (int y = band * 1024; y < (band + 1) * 1024; ++y)
            std::fill_n(reinterpret_cast<QRgb *>(tall.scanLine(y)), tall.width(), bands[band].rgb());
    }
    const QString path = dir.filePath(QStringLiteral("tall.png"));
    ASSERT_TRUE(tall.save(path));

    const std::optional<QByteArray> jpeg = renderWallpaperJPEG(QUrl::fromLocalFile(path));
    ASSERT_TRUE(jpeg);
    const QImage out = QImage::fromData(*jpeg, "JPEG");
    ASSERT_EQ(out.size(), QSize(2732, 2048));
    // JPEG does not keep colours exactly, so each channel may be off by up to 11.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
               std::abs(a.blue() - b.blue()) < 12;
    };
    // Output row y shows picture row y + 1024: row 1000 is 2024, still green, and row 1048 is
    // 2072, already blue. The samples stay 24 rows from the border at 1024, where JPEG may mix the
    // two colours, and the three columns cover both edges and the middle.
    for (int x : {0, 1366, 2731}) {
        EXPECT_TRUE(near(out.pixelColor(x, 0), Qt::green));
        EXPECT_TRUE(near(out.pixelColor(x, 1000), Qt::green));
        EXPECT_TRUE(near(out.pixelColor(x, 1048), Qt::blue));
        EXPECT_TRUE(near(out.pixelColor(x, 2047), Qt::blue));
    }
}

TEST(RenderWallpaper, UnreadablePicturesGiveNothingAndExtremeOnesStillRender)
{
    QTemporaryDir dir;
    EXPECT_FALSE(renderWallpaperJPEG(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png")))));
    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_FALSE(renderWallpaperJPEG(QUrl::fromLocalFile(junk.fileName())));
    // A remote address gives nothing, even with a picture's name at its end.
    EXPECT_FALSE(renderWallpaperJPEG(QUrl(QStringLiteral("https://127.0.0.1/w.png"))));

    // Scaled whole, this strip would be two million pixels wide.
    QImage strip(20000, 20, QImage::Format_RGB32);
    // One flat colour, so the pixel sampled below is the same wherever the crop falls.
    strip.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("strip.png"));
    ASSERT_TRUE(strip.save(path));
    const std::optional<QByteArray> jpeg = renderWallpaperJPEG(QUrl::fromLocalFile(path));
    ASSERT_TRUE(jpeg);
    const QImage out = QImage::fromData(*jpeg, "JPEG");
    EXPECT_EQ(out.size(), QSize(2732, 2048));
    // Dark cyan has a green of 128, so 117 to 139 passes; a frame left black or white would not.
    EXPECT_LT(std::abs(out.pixelColor(1366, 1024).green() - QColor(Qt::darkCyan).green()), 12);
}

TEST(GSettingsDesktopPicture, TakesTheDarkPictureWhenTheDesktopPrefersDarkAndOnlyLocalFiles)
{
    KeyfileSettings settings;
    // The %20 has to be decoded: the path expected below has a plain space.
    settings.set("org.gnome.desktop.background", "picture-uri", QStringLiteral("file:///tmp/light%20one.png"));
    settings.set("org.gnome.desktop.background", "picture-uri-dark", QStringLiteral("file:///tmp/dark.webp"));
    // Both pictures are set but no colour scheme is, so the light one is taken.
    EXPECT_EQ(GSettingsDesktopPicture(settings.file()).pictureURL(),
              QUrl::fromLocalFile(QStringLiteral("/tmp/light one.png")));
    settings.set("org.gnome.desktop.interface", "color-scheme", QStringLiteral("prefer-dark"));
    EXPECT_EQ(GSettingsDesktopPicture(settings.file()).pictureURL(), QUrl::fromLocalFile(QStringLiteral("/tmp/dark.webp")));

    // The light picture is still set and local, yet a remote dark one gives nothing: there is no
    // falling back from dark to light.
    settings.set("org.gnome.desktop.background", "picture-uri-dark", QStringLiteral("https://127.0.0.1/dark.png"));
    EXPECT_FALSE(GSettingsDesktopPicture(settings.file()).pictureURL());
}

TEST(WallpaperRenderer, HandsTheJpegBackOnTheMainThreadAndNothingForAFailure)
{
    QTemporaryDir dir;
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::gray);
    const QString path = dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(small.save(path));

    WallpaperRenderer renderer;
    QList<QByteArray> delivered;
    QThread *on = nullptr;
    // The failing picture goes first. Its callback would append even an empty result, so the count
    // of one below also proves that it was not called.
    renderer.render(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))),
                    [&](QByteArray jpeg) { delivered.append(jpeg); });
    renderer.render(QUrl::fromLocalFile(path), [&](QByteArray jpeg) {
        delivered.append(jpeg);
        on = QThread::currentThread();
    });
    ASSERT_TRUE(test::waitUntil([&] { return !delivered.isEmpty(); }));
    // Time for a second delivery to turn up before the count is checked.
    test::spin(100ms);
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(QImage::fromData(delivered[0], "JPEG").size(), QSize(2732, 2048));
    // The callback must run on the application's main thread, so that a receiver can use objects
    // living there without locking.
    EXPECT_EQ(on, QCoreApplication::instance()->thread());
}

} // namespace
} // namespace kest
