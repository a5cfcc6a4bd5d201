#pragma once

#include "platform/user_folders.h"

#include <QMutex>

#include <array>
#include <sys/types.h>

namespace kest {

// The XDG user folders (user-dirs.dirs). A folder that the user switched off points at the
// home folder itself; it counts as absent. The Downloads panel asks every few seconds, so the
// folders are kept and looked up again only when user-dirs.dirs is no longer the file they
// were read from (a stat per call in place of reading and parsing it).
class XdgUserFolders final : public UserFolders {
public:
    std::optional<QString> desktop() override;
    std::optional<QString> standard(Standard which) override;

private:
    // What tells one user-dirs.dirs from another: a rewrite by rename gives a new inode, one
    // in place a new modification time.
    struct Stamp {
        QString home;
        QString path;
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedNs = 0;
        bool operator==(const Stamp &) const = default;
    };
    static Stamp stampNow();

    // Desktop first, then the standard folders in their enum's order.
    using Folders = std::array<std::optional<QString>, 6>;
    std::optional<QString> folder(std::size_t index);

    QMutex m_lock;
    std::optional<Stamp> m_stamp;
    Folders m_folders;
};

} // namespace kest
