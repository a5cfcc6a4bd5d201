#pragma once

#include "sources/extras/extras_platform.h"

namespace kest {

// The Linux services of the extras source: the Qt clipboard, X11 idle time, the process table
// under /proc, iputils' ping with its own flags, the build's ping target and echo service, no
// backup service, the desktop's recently-used.xbel, and no render application. The
// preferences, the workspace, the user folders and the item icons are the server's; it fills
// them in.
ExtrasPlatform linuxExtrasPlatform();

} // namespace kest
