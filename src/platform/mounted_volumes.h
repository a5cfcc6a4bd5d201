#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kest {

// One mounted volume with the values the sidebar chooses by. A volume whose values could
// not be read is not reported at all.
struct MountedVolume {
    QString path;                  // the mount point
    std::optional<QString> name;   // the volume's display name, when it has one
    bool isRootFileSystem = false; // the startup volume
    std::optional<bool> isLocal;   // false for network file systems
    std::optional<bool> isInternal; // true for fixed disks of the machine itself
    bool isBrowsable = false;      // shown to the user in file browsers
};

// The mounted volumes of the machine. Blocking but bounded: nothing here touches the file
// system of a mounted volume, so a dead network mount cannot stall a call.
// Callable from any thread.
class MountedVolumes {
public:
    virtual ~MountedVolumes() = default;

    // The display name of the startup volume, when it has one.
    virtual std::optional<QString> startupVolumeName() = 0;
    // The mounted volumes in mount order, hidden ones left out; none when the list
    // cannot be read.
    virtual std::optional<QList<MountedVolume>> mountedVolumes() = 0;
};

} // namespace kest
