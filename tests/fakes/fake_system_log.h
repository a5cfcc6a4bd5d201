/*
 * Keeps the lines written to the log in order, for tests to read back.
 */
#pragma once

#include "platform/system_log.h"

#include <QStringList>

namespace kest {

class FakeSystemLog final : public SystemLog {
public:
    void write(const QString &line) override { lines.append(line); }

    QStringList lines;
};

} // namespace kest
