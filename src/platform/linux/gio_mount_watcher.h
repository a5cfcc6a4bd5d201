#pragma once

#include "platform/mount_watcher.h"

typedef struct _GUnixMountMonitor GUnixMountMonitor;

namespace kest {

// Watches GIO's Unix mount monitor. Create it on the main thread: GIO delivers its signal
// through the main context, which Qt's event loop runs.
class GioMountWatcher final : public MountWatcher {
    Q_OBJECT
public:
    explicit GioMountWatcher(QObject *parent = nullptr);
    ~GioMountWatcher() override;

private:
    GUnixMountMonitor *m_monitor = nullptr;
    unsigned long m_handler = 0;
};

} // namespace kest
