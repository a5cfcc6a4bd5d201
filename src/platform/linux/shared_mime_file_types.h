#pragma once

#include "platform/file_types.h"

#include <QLatin1String>

class QMimeType;

namespace kest {

// File types from the shared MIME database, matched on the file name only.
class SharedMimeFileTypes final : public FileTypes {
public:
    FileType typeOf(const QString &path) override;
};

// Whether the type or one of its ancestors lies under the class ("audio/", "image/"...).
bool mimeTypeIsOfClass(const QMimeType &type, QLatin1String prefix);

} // namespace kest
