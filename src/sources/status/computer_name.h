#pragma once

#include "sources/status/small_file.h"
#include "sources/status/system_roots.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kest {

// The computer's name for display (PRETTY_HOSTNAME of machine-info, else the host name),
// asked for at every sample. The host name is read again through a kept descriptor. The
// system replaces machine-info whole (a new file renamed over the old), which a kept
// descriptor would never see, so its text is kept instead and read again only after a watch
// on its folder reported a change to it; the watch is asked, without waiting, at each call.
// Where no watch can be set, or machine-info is a symbolic link (whose target a watch on the
// folder does not see change), machine-info is read at every call.
class ComputerName {
public:
    explicit ComputerName(const SystemRoots &roots);
    ~ComputerName();
    ComputerName(const ComputerName &) = delete;
    ComputerName &operator=(const ComputerName &) = delete;

    std::optional<QString> current();

private:
    // Whether the kept machine-info text may be out of date; drains the watch's events.
    bool machineInfoMayHaveChanged();
    void startWatch();
    void stopWatch();

    QString m_folder;
    QString m_machineInfoPath;
    KeptFile m_hostname;
    int m_watch = -1; // inotify descriptor on the folder
    std::optional<std::optional<QByteArray>> m_machineInfo;
    bool m_machineInfoIsLink = false; // as lstat found it at the last read
};

} // namespace kest
