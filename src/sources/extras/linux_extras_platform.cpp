#include "sources/extras/linux_extras_platform.h"

#include "build_settings.h"
#include "platform/linux/absent_accessibility.h"
#include "platform/linux/absent_backup_reader.h"
#include "platform/linux/qt_clipboard.h"
#include "platform/linux/x11_idle_clock.h"
#include "platform/linux/xbel_recent_files.h"

#include <csignal>
#include <sys/types.h>

namespace kest {

ExtrasPlatform linuxExtrasPlatform()
{
    ExtrasPlatform p;
    p.clipboard = std::make_shared<QtClipboard>();
    p.idle = std::make_shared<X11IdleClock>();
    p.backup = std::make_shared<AbsentBackupReader>();
    p.recentFiles = std::make_shared<XbelRecentFiles>();
    p.accessibility = std::make_shared<AbsentAccessibility>();
    // Linux has no polite "quit" for an application: every process gets SIGTERM.
    p.terminate = [](qint32 pid) {
        if (pid > 1)
            ::kill(pid_t(pid), SIGTERM);
    };
    // Busiest first by processor share; names are the kernel's 15-byte command names.
    p.processCommand = {QStringLiteral("/usr/bin/ps"), QStringLiteral("-Aeo"), QStringLiteral("pid=,pcpu=,rss=,comm="),
                        QStringLiteral("--sort=-pcpu")};
    // Numeric output, one request, at most 2 s for the answer (-t would be the TTL here).
    p.pingCommand = {QStringLiteral("/usr/bin/ping"), QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"),
                     QStringLiteral("-W"), QStringLiteral("2")};
    p.pingTarget = QString::fromUtf8(build::pingTarget);
    p.publicAddressURL = QUrl(QString::fromUtf8(build::publicIpUrl));
    return p;
}

} // namespace kest
