#pragma once

#include "server/files/file_services.h"

namespace kest {

// The Linux backends of file serving: GIO mounts with sysfs, XDG user folders, tags in
// extended attributes, the icon theme, the shared MIME database, Qt and libheif decoding,
// TagLib covers and the freedesktop thumbnailers. Call on the main thread (it asks the
// desktop for its icon theme there); the result may then be used anywhere.
FileServices linuxFileServices();

} // namespace kest
