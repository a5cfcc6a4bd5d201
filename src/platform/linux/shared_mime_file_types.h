#pragma once

#include "platform/file_types.h"

namespace kest {

// File types from the shared MIME database, matched on the file name only.
class SharedMimeFileTypes final : public FileTypes {
public:
    FileType typeOf(const QString &path) override;
};

} // namespace kest
