#include "platform/linux/xbel_recent_files.h"

#include "platform/linux/recent_xbel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kest {

namespace {

constexpr int batchMs = 2'000;
// A bookmark file beyond this is not one the desktop wrote; it is not read.
constexpr qint64 largestXbel = 64 * 1024 * 1024;

} // namespace

XbelRecentFiles::XbelRecentFiles(QString file, QString home, QObject *parent)
    : QObject(parent), file_(std::move(file)), home_(home.isEmpty() ? QDir::homePath() : std::move(home))
{
    batch_.setSingleShot(true);
    batch_.setInterval(batchMs);
    connect(&batch_, &QTimer::timeout, this, &XbelRecentFiles::read);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &batch_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &batch_, qOverload<>(&QTimer::start));
    reader_.setMaxThreadCount(1);
    reader_.setThreadPriority(QThread::LowPriority);
}

XbelRecentFiles::~XbelRecentFiles()
{
    reader_.waitForDone();
}

QString XbelRecentFiles::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/recently-used.xbel");
}

void XbelRecentFiles::configure(Date since)
{
    since_ = since;
}

void XbelRecentFiles::start()
{
    if (running_)
        return;
    running_ = true;
    ++generation_;
    watch();
    read();
}

void XbelRecentFiles::stop()
{
    if (!running_)
        return;
    running_ = false;
    ++generation_;
    batch_.stop();
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
}

void XbelRecentFiles::watch()
{
    // A file replaced by a rename leaves the watch list: it is added again at every read.
    const QString folder = QFileInfo(file_).absolutePath();
    if (!watcher_.directories().contains(folder) && QFileInfo(folder).isDir())
        watcher_.addPath(folder);
    if (!watcher_.files().contains(file_) && QFileInfo::exists(file_))
        watcher_.addPath(file_);
}

void XbelRecentFiles::read()
{
    if (!running_)
        return;
    watch();
    reader_.start([this, generation = generation_, file = file_, home = home_, since = since_] {
        QByteArray bytes;
        QFile xbel(file);
        if (xbel.size() <= largestXbel && xbel.open(QIODevice::ReadOnly))
            bytes = xbel.readAll();
        QList<RecentResult> found = selectRecent(readRecentXbel(bytes), home, since);
        // The object waits for this read before it goes; a call queued to it is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, generation, found = std::move(found)]() mutable {
                if (generation != generation_)
                    return;
                results_ = std::move(found);
                updated();
            },
            Qt::QueuedConnection);
    });
}

} // namespace kest
