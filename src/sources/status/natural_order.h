#pragma once

#include <QString>
#include <QStringView>

namespace kest {

// Compares names the way people read them: letters without regard to case, runs of digits
// by their numeric value, so "en2" comes before "en10". Negative, zero or positive.
int naturalCompare(QStringView a, QStringView b);

} // namespace kest
