// Reads the bytes as a player's number reply every way the players' replies are read. The
// readings agree with each other: an integer reads as the same number, a text without a
// comma reads the same as a player's number, and leading white space never reads.
#include "fuzz_input.h"

#include "sources/media/number_reading.h"

#include <QString>

#include <cmath>

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const std::optional<double> number = readNumber(text);
    const std::optional<double> playerNumber = readPlayerNumber(text);
    const std::optional<qint64> integer = readInteger(text);

    if (integer)
        expect(number && *number == double(*integer));
    if (!text.contains(u','))
        expect(number.has_value() == playerNumber.has_value()
               && (!number || *number == *playerNumber || (std::isnan(*number) && std::isnan(*playerNumber))));
    if (!text.isEmpty() && text.front().isSpace())
        expect(!number && !integer);
    if (const std::optional<double> finite = finiteOrNone(number))
        expect(std::isfinite(*finite));
    return 0;
}
