#pragma once

#include <QStringView>

#include <cmath>
#include <optional>

namespace kest {

// The whole text as a floating-point number in the C locale (decimal or hexadecimal
// digits, optional sign and exponent, or the words for infinity and not-a-number), with
// nothing before or after; anything else gives none. Independent of the process's locale.
std::optional<double> readNumber(QStringView text);

// As readNumber, after every "," became "." (the players write numbers in the user's
// locale).
std::optional<double> readPlayerNumber(QStringView text);

// An optional "+" or "-" and decimal digits only, within the signed 64-bit range.
std::optional<qint64> readInteger(QStringView text);

// Positions and durations that are not finite cannot be sent to a tablet: they become none.
inline std::optional<double> finiteOrNone(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

} // namespace kest
