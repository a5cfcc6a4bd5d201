#include "server/background.h"

#include <QThread>

namespace kest {

QThreadPool &utilityPool()
{
    // Destroyed at exit, which waits for the jobs still running.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setThreadPriority(QThread::LowPriority);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

} // namespace kest
