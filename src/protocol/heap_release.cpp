#include "protocol/heap_release.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>

#include <malloc.h>

namespace kest::heap {

namespace {

std::atomic<int> releases{0};

// The main thread's release timer, made on first use.
QTimer &releaseTimer()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] {
            malloc_trim(0);
            ++releases;
        });
    }
    return *timer;
}

} // namespace

void configureHeap()
{
    // The two marks go together: setting either one stops the allocator from moving
    // both, so one left at its default of 128 KiB would hand every megabyte piece back to
    // the system and take it again, three to ten times the CPU per MiB moved.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes));
    mallopt(M_TRIM_THRESHOLD, int(keptTopBytes));
}

void releaseFreePagesSoon(std::chrono::milliseconds wait)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [wait] { releaseTimer().start(wait); }, Qt::QueuedConnection);
}

int releasesSoFar()
{
    return releases;
}

} // namespace kest::heap
