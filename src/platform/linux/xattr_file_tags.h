#pragma once

#include "platform/file_tags.h"

namespace kest {

// Tags in the extended attribute "user.xdg.tags": names separated by commas.
class XattrFileTags final : public FileTags {
public:
    std::optional<QStringList> tagNames(const QString &path) override;

    static QStringList parse(const QByteArray &value);
};

} // namespace kest
