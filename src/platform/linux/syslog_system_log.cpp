/*
 * Writes each line as UTF-8 through a "%s" format, so percent signs in it stay plain text, and
 * looks for the syslog socket at every call.
 */
#include "platform/linux/syslog_system_log.h"

#include <QFileInfo>

#include <cstdio>
#include <syslog.h>

namespace kest {

void SyslogSystemLog::write(const QString &line)
{
    const QByteArray text = line.toUtf8();
    if (QFileInfo::exists(QStringLiteral("/dev/log")))
        ::syslog(LOG_USER | LOG_ERR, "%s", text.constData());
    else
        std::fprintf(stderr, "%s\n", text.constData());
}

} // namespace kest
