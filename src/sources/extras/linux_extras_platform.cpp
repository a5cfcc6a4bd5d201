/*
 * Builds the ExtrasPlatform record by value, creating each Linux service object afresh on every
 * call and taking the two network targets from the build settings. Members not assigned here keep
 * their defaults until the caller sets them.
 */
#include "sources/extras/linux_extras_platform.h"

#include "build_settings.h"
#include "platform/linux/absent_accessibility.h"
#include "platform/linux/absent_backup_reader.h"
#include "platform/linux/proc_process_table.h"
#include "platform/linux/qt_clipboard.h"
#include "platform/linux/x11_idle_clock.h"
#include "platform/linux/xbel_recent_files.h"

namespace kest {

ExtrasPlatform linuxExtrasPlatform()
{
    ExtrasPlatform p;
    p.clipboard = std::make_shared<QtClipboard>();
    p.idle = std::make_shared<X11IdleClock>();
    // Services Linux does not offer here still get an object, this one and the accessibility one
    // below, so neither pointer is null.
    p.backup = std::make_shared<AbsentBackupReader>();
    p.recentFiles = std::make_shared<XbelRecentFiles>();
    p.accessibility = std::make_shared<AbsentAccessibility>();
    p.processes = std::make_shared<ProcProcessTable>();
    // Numeric output, one request, at most 2 s for the answer (-t would be the TTL here).
    p.pingCommand = {QStringLiteral("/usr/bin/ping"), QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"),
                     QStringLiteral("-W"), QStringLiteral("2")};
    p.pingTarget = QString::fromUtf8(build::pingTarget);
    p.publicAddressURL = QUrl(QString::fromUtf8(build::publicIpUrl));
    return p;
}

} // namespace kest
