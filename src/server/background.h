#pragma once

#include <QCoreApplication>
#include <QThreadPool>

#include <utility>

namespace kest {

// The shared pool for the server's background work of utility priority (wallpaper
// rendering, bookmark reads, sidebar listings): low-priority threads, jobs not ordered.
QThreadPool &utilityPool();

// Runs `work` on the main thread's event loop, after what is already queued there. The
// work must check that what it touches still exists.
template<class Work>
void postToMainThread(Work &&work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Work>(work), Qt::QueuedConnection);
}

} // namespace kest
