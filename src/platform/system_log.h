#pragma once

#include <QString>

namespace kest {

// The system log, for the few failures worth a line there. Never pass a secret.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(const QString &line) = 0;
};

} // namespace kest
