#pragma once

#include "protocol/model/file_records.h"

namespace kest {

// The children of the "BookmarksBar" entry of Safari's bookmarks file, a property list in
// the binary or the XML format; empty when the bytes hold no such entry.
QList<Bookmark> safariBookmarks(const QByteArray &bytes);

} // namespace kest
