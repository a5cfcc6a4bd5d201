#pragma once

#include "protocol/model/file_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// The standard form of an absolute path: "." segments and repeated or trailing slashes
// removed, each ".." taken back together with the segment before it. A ".." with nothing
// before it stays, so "/../etc" keeps its "/../". Symbolic links are not resolved.
QString standardizedPath(const QString &path);

// The last segment of a path, trailing slashes aside: "/a/b/" gives "b", "/" gives "".
QString lastPathComponent(const QString &path);

// A tablet may touch a path only when it is absolute, holds no NUL (the system would end
// the name there), and its standardised form holds no ".." segment and equals, or lies below,
// the path of one of `roots` (the sidebar as the caller last read it). A relative path
// names no file: nothing the helper serves depends on its working folder.
// Canonically equivalent spellings (precomposed or decomposed) compare equal. The sidebar
// starts with "/", so once it exists every such absolute path is served; an empty list
// refuses everything.
bool isAllowedPath(const QString &path, const QList<DesktopItem> &roots);

// The standardised path when the rule admits it: the one path to act on afterwards.
std::optional<QString> allowedPath(const QString &path, const QList<DesktopItem> &roots);

} // namespace kest
