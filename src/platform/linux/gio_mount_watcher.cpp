// GIO first: its headers use "signals" as a name, which Qt defines as a keyword.
#include <gio/gunixmounts.h>

#include "platform/linux/gio_mount_watcher.h"

namespace kest {

namespace {

void onMountsChanged(GUnixMountMonitor *, gpointer self)
{
    emit static_cast<GioMountWatcher *>(self)->mountsChanged();
}

} // namespace

GioMountWatcher::GioMountWatcher(QObject *parent)
    : MountWatcher(parent)
    , m_monitor(g_unix_mount_monitor_get())
{
    m_handler = g_signal_connect(m_monitor, "mounts-changed", G_CALLBACK(onMountsChanged), this);
}

GioMountWatcher::~GioMountWatcher()
{
    g_signal_handler_disconnect(m_monitor, m_handler);
    g_object_unref(m_monitor);
}

} // namespace kest
