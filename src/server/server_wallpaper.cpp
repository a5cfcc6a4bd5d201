#include "server/server.h"

#include <QPointer>

namespace kest {

void Server::refreshWallpaper()
{
    const std::optional<QUrl> url = m_platform.desktopPicture->pictureURL();
    if (!url || wallpaperURL() == url)
        return;
    // Taken before rendering: a picture that fails is not tried again until the address changes.
    setWallpaperURL(url);
    m_wallpaperRenderer->render(*url, [self = QPointer(this)](const QByteArray &jpeg) {
        if (!self)
            return;
        self->setWallpaper(jpeg);
        self->broadcast(msg::Wallpaper{jpeg});
    });
}

} // namespace kest
