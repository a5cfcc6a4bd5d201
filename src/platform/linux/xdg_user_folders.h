#pragma once

#include "platform/user_folders.h"

namespace kest {

// The XDG user folders (user-dirs.dirs). A folder that the user switched off points at the
// home folder itself; it counts as absent.
class XdgUserFolders final : public UserFolders {
public:
    std::optional<QString> desktop() override;
    std::optional<QString> standard(Standard which) override;
};

} // namespace kest
