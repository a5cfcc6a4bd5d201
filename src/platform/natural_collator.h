#pragma once

#include <QCollator>
#include <QLocale>

namespace kest {

// The file manager's order for names shown to the user: case ignored, digits compared by
// their value ("App 2" before "App 10"), in the given locale. The C locale's collation
// ignores numeric mode, so under it (no locale configured) a plain Latin locale stands in.
QCollator naturalCollator(const QLocale &locale = QLocale());

} // namespace kest
