#pragma once

#include "protocol/model/file_records.h"
#include "server/files/file_services.h"

#include <QList>

namespace kest {

// The sidebar, in this order: the startup volume "/", external volumes, network volumes,
// the folders lying on the Desktop (in the file manager's name order), then those of the
// user's Documents, Pictures, Movies, Music and Downloads folders that exist, under their
// Korean names. Blocking (file-system reads and icon rendering).
QList<DesktopItem> listDesktopItems(const FileServices &services);

} // namespace kest
