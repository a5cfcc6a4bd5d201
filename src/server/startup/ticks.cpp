#include "server/server.h"
#include "sources/controls/controls.h"
#include "sources/status/sampler.h"

#include <malloc.h>

// The bodies of the server's own timers. Sampling and the control snapshot cost nothing
// while no tablet is connected; only the volumes are listed regardless.

namespace kest {

void Server::minuteTick()
{
    // Refreshes the cached scan the control snapshot reads; the scan itself runs elsewhere.
    if (clients() > 0)
        rescanWifiInBackground(m_platform.controls);
    refreshBookmarks();
    // What the workers freed (the application scan's icons, listings, previews) stays in
    // their allocator arenas; handed back to the system here, it no longer counts as resident.
    ::malloc_trim(0);
}

void Server::statusTick()
{
    if (clients() < 1)
        return;
    broadcast(msg::Status{sampler().sample()});
    ControlState fresh = readControlState(m_platform.controls);
    if (sameValue(fresh, controls()))
        return;
    setControls(fresh);
    broadcast(msg::Controls{std::move(fresh)});
}

void Server::storageTick()
{
    broadcast(msg::Storage{sampler().volumes()});
}

void Server::batteryTick()
{
    if (clients() < 1)
        return;
    broadcast(msg::Batteries{sampler().batteries()});
}

} // namespace kest
