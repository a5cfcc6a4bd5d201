/*
 * Drives a server through its wallpaper refresh and checks when a picture is rendered and when a
 * linked client gets a "wallpaper" message. The first test takes the address from a real gsettings
 * key file, the second from a fake whose address is set by hand. refreshWallpaper takes the
 * address at once, but the JPEG and the message come later, so the tests wait for a change they
 * expect and let 500 ms pass before they claim that nothing changed.
 */
#include "platform/linux/gsettings_desktop_picture.h"
#include "server/recording_link.h"
#include "server/server.h"
#include "server/server_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace kest {
namespace {

using namespace std::chrono_literals;

QString savePicture(const QTemporaryDir &dir, const QString &name, QColor colour)
{
    QImage image(1000, 500, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

// The desktop's own settings tool writes the address into a key file, which the server's
// desktop-picture reader is pointed at.
void setPictureUri(const QTemporaryDir &home, const QString &uri)
{
    QProcess gsettings;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child process sees these variables. The keyfile backend writes
    // glib-2.0/settings/keyfile below XDG_CONFIG_HOME, the same path the first test gives to
    // GSettingsDesktopPicture, so the two must change together.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    gsettings.setProcessEnvironment(env);
    gsettings.start(QStringLiteral("/usr/bin/gsettings"), {QStringLiteral("set"),
                                                           QStringLiteral("org.gnome.desktop.background"),
                                                           QStringLiteral("picture-uri"), uri});
    ASSERT_TRUE(gsettings.waitForFinished(30000));
    ASSERT_EQ(gsettings.exitCode(), 0);
}

TEST(ServerWallpaper, TheSameAddressTwiceRendersAndBroadcastsOnce)
{
    QTemporaryDir dir, home;
    const QString picture = savePicture(dir, QStringLiteral("w.png"), Qt::darkGreen);
    setPictureUri(home, QUrl::fromLocalFile(picture).toString());

    test::FakeServerPlatform fakes;
    ServerPlatform platform = fakes.platform();
    platform.desktopPicture =
        std::make_shared<GSettingsDesktopPicture>(home.filePath(QStringLiteral("glib-2.0/settings/keyfile")));
    Server server(platform);
    test::RecordingLink link(server);

    server.refreshWallpaper();
    EXPECT_EQ(server.wallpaperURL(), QUrl::fromLocalFile(picture)) << "taken before the rendering";
    ASSERT_TRUE(test::waitUntil([&] { return link.sent("wallpaper").size() == 1; }, 20s));
    server.refreshWallpaper();
    test::spin(500ms);
    EXPECT_EQ(link.sent("wallpaper").size(), 1);
    ASSERT_TRUE(server.wallpaper());
    // The 1000 by 500 source comes out at 2732 by 2048, so a copy passed through unscaled would
    // fail here.
    EXPECT_EQ(QImage::fromData(*server.wallpaper(), "JPEG").size(), QSize(2732, 2048));
}

TEST(ServerWallpaper, AMissingPictureIsNotTriedAgainUntilTheAddressChanges)
{
    QTemporaryDir dir;
    test::FakeServerPlatform fakes;
    Server server(fakes.platform());
    test::RecordingLink link(server);

    fakes.desktopPicture->url = QUrl::fromLocalFile(savePicture(dir, QStringLiteral("first.png"), Qt::red));
    server.refreshWallpaper();
    ASSERT_TRUE(test::waitUntil([&] { return server.wallpaper().has_value(); }, 20s));
    // Kept as the baseline: the failed load that follows must leave these exact bytes in place.
    const QByteArray first = *server.wallpaper();

    const QString missing = dir.filePath(QStringLiteral("later.png"));
    fakes.desktopPicture->url = QUrl::fromLocalFile(missing);
    server.refreshWallpaper();
    test::spin(500ms);
    EXPECT_EQ(server.wallpaperURL(), QUrl::fromLocalFile(missing));
    EXPECT_EQ(server.wallpaper(), first) << "the previous picture stays";
    // The one message belongs to first.png; a picture that cannot be loaded sends none.
    EXPECT_EQ(link.sent("wallpaper").size(), 1);

    // The file appears under the same address: still not tried again.
    savePicture(dir, QStringLiteral("later.png"), Qt::blue);
    server.refreshWallpaper();
    test::spin(500ms);
    EXPECT_EQ(link.sent("wallpaper").size(), 1);

    // third.png is as blue as later.png, so it is the new address alone that makes the server
    // render again.
    const QUrl third = QUrl::fromLocalFile(savePicture(dir, QStringLiteral("third.png"), Qt::blue));
    fakes.desktopPicture->url = third;
    server.refreshWallpaper();
    ASSERT_TRUE(test::waitUntil([&] { return link.sent("wallpaper").size() == 2; }, 20s));

    fakes.desktopPicture->url.reset();
    server.refreshWallpaper();
    EXPECT_EQ(server.wallpaperURL(), third) << "no address changes nothing";
}

} // namespace
} // namespace kest
