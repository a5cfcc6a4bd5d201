/*
 * Passes each render to a one-thread pool and its JPEG back through the event loop.
 */
#include "server/wallpaper/wallpaper_renderer.h"

#include "server/wallpaper/render_wallpaper.h"

#include <QMetaObject>

namespace kest {

WallpaperRenderer::WallpaperRenderer(QObject *parent) : QObject(parent)
{
    worker_.setMaxThreadCount(1);
    worker_.setThreadPriority(QThread::LowPriority);
}

WallpaperRenderer::~WallpaperRenderer()
{
    // Queued renders are dropped, but a running one must be waited for, because its job still uses
    // this object.
    worker_.clear();
    worker_.waitForDone();
}

void WallpaperRenderer::render(const QUrl &url, std::function<void(QByteArray)> done)
{
    worker_.start([this, url, done = std::move(done)]() mutable {
        std::optional<QByteArray> jpeg = renderWallpaperJPEG(url);
        if (!jpeg)
            return;
        // Posted with this object as context, so a pending delivery is dropped with it.
        QMetaObject::invokeMethod(
            this, [jpeg = std::move(*jpeg), done = std::move(done)] { done(jpeg); }, Qt::QueuedConnection);
    });
}

} // namespace kest
