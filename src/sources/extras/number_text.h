#pragma once

#include <QStringView>

#include <optional>

namespace kest {

// The whole text as a decimal number with "." as the decimal point, in any locale; none when
// anything is left over or the text is empty.
std::optional<double> parseDecimal(QStringView text);
std::optional<qint32> parseInt32(QStringView text);

} // namespace kest
