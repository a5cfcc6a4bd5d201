#pragma once

#include "platform/system_log.h"

namespace kest {

// Writes to syslog(3), which journald collects; to standard error where no
// syslog socket exists (containers, CI), so the line is not silently lost.
class SyslogSystemLog final : public SystemLog {
public:
    void write(const QString &line) override;
};

} // namespace kest
