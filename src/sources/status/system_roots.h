#pragma once

#include <QString>

namespace kest {

// Where the kernel's and the system's files are read from. Tests point these at fixture
// trees; the live system uses the defaults.
struct SystemRoots {
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
    QString dev = QStringLiteral("/dev");
    QString run = QStringLiteral("/run");
    QString etc = QStringLiteral("/etc");
};

} // namespace kest
