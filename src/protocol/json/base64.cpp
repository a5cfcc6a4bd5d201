#include "protocol/json/base64.h"

#include <array>
#include <cstring>

namespace kest::json {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12 bits, so three bytes take two look-ups: about three times
// the pace of a character at a time, which a megabyte chunk feels.
constexpr auto pairTable = [] {
    std::array<char, 4096 * 2> table{};
    for (int i = 0; i < 4096; ++i) {
        table[2 * i] = alphabet[i >> 6];
        table[2 * i + 1] = alphabet[i & 63];
    }
    return table;
}();

} // namespace

void appendBase64(QByteArray &out, QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    const qsizetype start = out.size();
    out.resize(start + (n + 2) / 3 * 4);
    char *to = out.data() + start;
    const auto *from = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned v = unsigned(from[i]) << 16 | unsigned(from[i + 1]) << 8 | from[i + 2];
        std::memcpy(to, &pairTable[2 * (v >> 12)], 2);
        std::memcpy(to + 2, &pairTable[2 * (v & 4095)], 2);
        to += 4;
    }
    if (i < n) {
        const unsigned v = unsigned(from[i]) << 16 | (i + 1 < n ? unsigned(from[i + 1]) << 8 : 0u);
        to[0] = alphabet[v >> 18];
        to[1] = alphabet[(v >> 12) & 63];
        to[2] = i + 1 < n ? alphabet[(v >> 6) & 63] : '=';
        to[3] = '=';
    }
}

} // namespace kest::json
