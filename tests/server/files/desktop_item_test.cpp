/*
 * Checks how a desktop item gets its icon: a tag name is looked up as a colour, the icon is tinted
 * with that colour, and makeDesktopItem joins the two steps using the services passed to it. The
 * first tests call tagColor and tintedIcon directly, the next uses fakes with tags held in memory,
 * and the last uses the Linux services with attributes written to real folders. Icons come back as
 * encoded bytes, so the tests decode them and judge pixels: the centre one with the fakes, the
 * mean with theme icons.
 */
#include "server/files/desktop_item.h"

#include "file_test_support.h"
#include "server/files/linux_file_services.h"
#include "server/files/sidebar.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kest;
using namespace kest::test;

namespace {

// Mean colour of the opaque pixels.
QColor meanOpaque(const QImage &image)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    // ARGB32 is not premultiplied, so the channels read below are the plain colour, not scaled
    // down by alpha.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb px = argb.pixel(x, y);
            // Nearly transparent pixels are left out so that soft edges and shadows do not pull
            // the mean away from the icon's body colour.
            if (qAlpha(px) < 250)
                continue;
            r += qRed(px);
            g += qGreen(px);
            b += qBlue(px);
            ++n;
        }
    }
    // With no opaque pixel, or a null image, the result is an invalid colour instead of a division
    // by zero. Its channels read 0, so the callers' lower bounds on blue and red still fail.
    if (n == 0)
        return {};
    return QColor(int(r / n), int(g / n), int(b / n));
}

} // namespace

TEST(DesktopItem, TagColours)
{
    const std::pair<const char *, QColor> named[] = {
        {"red", QColor(255, 59, 48)},    {"빨간색", QColor(255, 59, 48)},   {"ORANGE", QColor(255, 149, 0)},
        {"주황색", QColor(255, 149, 0)}, {"Yellow", QColor(255, 204, 0)},   {"노란색", QColor(255, 204, 0)},
        {"green", QColor(40, 205, 65)},  {"초록색", QColor(40, 205, 65)},   {"BLUE", QColor(0, 122, 255)},
        {"파란색", QColor(0, 122, 255)}, {"purple", QColor(175, 82, 222)},  {"보라색", QColor(175, 82, 222)},
        {"gray", QColor(142, 142, 147)}, {"grey", QColor(142, 142, 147)},   {"회색", QColor(142, 142, 147)},
    };
    for (const auto &[name, color] : named)
        EXPECT_EQ(tagColor(QString::fromUtf8(name)), color) << name;
    // The whole name has to match: a trailing space, a longer word with the same start or another
    // Korean word for red gives no colour.
    for (const char *other : {"Work", "blue ", "bluish", "", "빨강"})
        EXPECT_FALSE(tagColor(QString::fromUtf8(other)).has_value()) << other;
}

TEST(DesktopItem, TintMapsBrightnessToTheColourAndKeepsAlpha)
{
    // Stretched to 256 pixels, the opaque pixel covers the left half and the transparent one the
    // right. Columns 10 and 250 lie far from the blend around column 128.
    QImage icon(2, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(255, 255, 255, 255));
    icon.setPixel(1, 0, qRgba(255, 255, 255, 0));
    const QImage tinted = tintedIcon(icon, QColor(0, 122, 255));
    ASSERT_EQ(tinted.size(), QSize(256, 256));
    EXPECT_EQ(QColor::fromRgba(tinted.pixel(10, 128)), QColor(0, 122, 255));
    EXPECT_EQ(qAlpha(tinted.pixel(250, 128)), 0);
    EXPECT_TRUE(tintedIcon(QImage(), Qt::blue).isNull());
}

TEST(DesktopItem, FirstColourTagWinsOnlyForFolders)
{
    FakeFileServices fakes;
    // Order matters here: "Work" is no colour and is passed over, then "Green" is taken and "Red"
    // is not reached.
    fakes.tags->tags.insert(QStringLiteral("/f"), {QStringLiteral("Work"), QStringLiteral("Green"), QStringLiteral("Red")});
    fakes.tags->tags.insert(QStringLiteral("/file"), {QStringLiteral("Red")});
    fakes.tags->unreadable.append(QStringLiteral("/u"));

    const DesktopItem folder = makeDesktopItem(QStringLiteral("/f"), QStringLiteral("f"), QStringLiteral("folder"),
                                               fakes.services());
    EXPECT_EQ(folder.path, QStringLiteral("/f"));
    EXPECT_EQ(folder.name, QStringLiteral("f"));
    const QImage png = QImage::fromData(*folder.icon);
    EXPECT_EQ(png.size(), QSize(128, 128));
    const QColor c = png.pixelColor(64, 64);
    // The green tag is (40, 205, 65), where green is about five times red; the red tag (255, 59,
    // 48) would fail this by far.
    EXPECT_GT(c.green(), c.red() * 3); // green, not red

    const DesktopItem file = makeDesktopItem(QStringLiteral("/file"), QStringLiteral("file"), QStringLiteral("file"),
                                             fakes.services());
    EXPECT_EQ(QImage::fromData(*file.icon).pixelColor(64, 64), QColor(60, 60, 60));
    const DesktopItem unreadable = makeDesktopItem(QStringLiteral("/u"), QStringLiteral("u"), QStringLiteral("folder"),
                                                   fakes.services());
    EXPECT_EQ(QImage::fromData(*unreadable.icon).pixelColor(64, 64), QColor(230, 230, 230));
}

// The real backends: tags written by setfattr, icons from the installed icon theme.
TEST(DesktopItem, FolderTaggedBlueWithSetfattrGetsABlueIcon)
{
    QTemporaryDir tmp;
    QDir d(tmp.path());
    ASSERT_TRUE(d.mkpath(QStringLiteral("Proj")));
    ASSERT_TRUE(d.mkpath(QStringLiteral("Plain")));
    ASSERT_TRUE(d.mkpath(QStringLiteral("Shout")));
    writeFile(d.filePath(QStringLiteral("tagged.txt")), "x");
    writeFile(d.filePath(QStringLiteral("untagged.txt")), "x");
    // The attribute holds a comma-separated list, so "Work,Blue" covers a colour that is not the
    // first entry. If setfattr fails, run records a test failure but this test goes on.
    run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"),
                                     QStringLiteral("Work,Blue"), d.filePath(QStringLiteral("Proj"))});
    run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"),
                                     QStringLiteral("BLUE"), d.filePath(QStringLiteral("Shout"))});
    run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"),
                                     QStringLiteral("Red"), d.filePath(QStringLiteral("tagged.txt"))});

    const FileServices services = linuxFileServices();
    // A missing icon is recorded as a failure and replaced by a null image, so the caller's size
    // check stops the test instead of an empty optional being dereferenced.
    const auto icon = [&](const char *name, const char *kind) {
        const DesktopItem item = makeDesktopItem(d.filePath(QString::fromUtf8(name)), QString::fromUtf8(name),
                                                 QString::fromUtf8(kind), services);
        EXPECT_TRUE(item.icon.has_value()) << name << ": no icon theme installed?";
        return item.icon ? QImage::fromData(*item.icon) : QImage();
    };

    const QImage plain = icon("Plain", "folder");
    for (const char *name : {"Proj", "Shout"}) {
        const QImage blue = icon(name, "folder");
        ASSERT_EQ(blue.size(), QSize(128, 128));
        const QColor mean = meanOpaque(blue);
        // Every shade of system blue (0, 122, 255): no red, green at about half the blue.
        EXPECT_LE(mean.red(), 2) << name;
        // For example, a mean blue of 200 expects a green of 95.7, give or take 3.
        EXPECT_NEAR(mean.green(), mean.blue() * 122.0 / 255.0, 3) << name;
        // A black icon would pass both checks above; this one rules it out.
        EXPECT_GT(mean.blue(), 40) << name;
        EXPECT_NE(blue, plain);
    }
    EXPECT_GT(meanOpaque(plain).red(), 10); // the theme's own folder colour

    // A tagged file keeps the plain icon of its type.
    EXPECT_EQ(icon("tagged.txt", "file"), icon("untagged.txt", "file"));
}
