#pragma once

#include <QByteArray>
#include <QObject>
#include <QThreadPool>
#include <QUrl>

#include <functional>

namespace kest {

// Renders desktop pictures for the tablet on a low-priority worker of its own. Renders
// run one at a time, so the last picture asked for is the last one delivered.
class WallpaperRenderer : public QObject {
    Q_OBJECT
public:
    explicit WallpaperRenderer(QObject *parent = nullptr);
    ~WallpaperRenderer() override;

    // `done` runs on the main thread with the JPEG, only when rendering succeeded and
    // only while this object exists.
    void render(const QUrl &url, std::function<void(QByteArray)> done);

private:
    QThreadPool worker_;
};

} // namespace kest
