#pragma once

#include "platform/recent_files_query.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kest {

// The local files of a desktop bookmark file (recently-used.xbel), in file order; the last use
// is the later of the entry's modified and visited dates. Other addresses are skipped; a
// damaged file gives the entries read before the damage.
QList<RecentResult> readRecentXbel(const QByteArray &xbel);

// The entries under `home` used at or after `since`, most recently used first (entries used
// at the same moment keep their order).
QList<RecentResult> selectRecent(QList<RecentResult> entries, const QString &home, Date since);

} // namespace kest
