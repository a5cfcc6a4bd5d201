#include "protocol/heap_release.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>

#include <malloc.h>

namespace kest::heap {

namespace {
std::atomic<bool> releasePending{false};
std::atomic<int> releases{0};
} // namespace

void keepLargeBlocksOutOfHeaps()
{
    mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes));
    mallopt(M_TRIM_THRESHOLD, int(keptTopBytes));
}

void releaseFreePagesSoon(std::chrono::milliseconds wait)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || releasePending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        app,
        [app, wait] {
            QTimer::singleShot(wait, app, [] {
                releasePending = false;
                malloc_trim(0);
                ++releases;
            });
        },
        Qt::QueuedConnection);
}

int releasesSoFar()
{
    return releases;
}

} // namespace kest::heap
