#pragma once

#include "sources/extras/extras_platform.h"

namespace kest {

// The Linux services of the extras source: the Qt clipboard, X11 idle time, SIGTERM, procps
// and iputils with their own flags, the build's ping target and echo service, and no backup
// service. The preferences and the workspace are the server's; it fills them in.
ExtrasPlatform linuxExtrasPlatform();

} // namespace kest
