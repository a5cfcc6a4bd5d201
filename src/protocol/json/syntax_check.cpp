#include "protocol/json/syntax_check.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <bit>
#include <cstring>

namespace kest::json {

namespace {

using Byte = unsigned char;

// Far deeper than Qt's parser goes, so stopping here refuses nothing it would have read;
// it bounds the memory the check needs on a line of brackets.
constexpr qsizetype maxDepth = 1 << 16;

constexpr quint64 ones = 0x0101010101010101ull;
constexpr quint64 highs = 0x8080808080808080ull;

// Marks, in the top bit of each of eight bytes of a string, a quote, a backslash, a control
// character or a byte of a multi-byte sequence. Below the first marked byte no byte is
// marked (a borrow only runs upwards from a marked one), so its position is exact.
inline quint64 specialBytes(quint64 w)
{
    const quint64 quote = w ^ (ones * '"');
    const quint64 backslash = w ^ (ones * '\\');
    return (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | (w - ones * 0x20) | w) & highs;
}

inline bool isSpace(Byte c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline bool isDigit(Byte c)
{
    return unsigned(c - '0') < 10u;
}

inline int hexValue(Byte c)
{
    if (isDigit(c))
        return c - '0';
    const unsigned letter = unsigned((c | 0x20) - 'a');
    return letter < 6u ? int(letter) + 10 : -1;
}

class Scanner {
public:
    Scanner(const Byte *begin, const Byte *end) : p(begin), m_end(end) {}

    bool text();

private:
    bool atEnd() const { return p == m_end; }
    void skipSpace()
    {
        while (!atEnd() && isSpace(*p))
            ++p;
    }
    bool member();
    bool string();
    bool escape();
    bool hexUnit(unsigned &unit);
    bool utf8Sequence();
    bool number();
    bool digits();
    bool literal(const char *word, qsizetype length);

    const Byte *p;
    const Byte *const m_end;
};

bool Scanner::text()
{
    if (m_end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;
    QVarLengthArray<Byte, 64> open; // '{' or '[' for each container around p, innermost last
    for (;;) {
        // One value.
        skipSpace();
        if (atEnd())
            return false;
        switch (*p) {
        case '{':
        case '[': {
            const Byte bracket = *p++;
            skipSpace();
            if (!atEnd() && *p == bracket + 2) { // '}' and ']' follow their openers by two
                ++p;
                break;
            }
            if (open.size() == maxDepth)
                return false;
            open.append(bracket);
            if (bracket == '{' && !member())
                return false;
            continue;
        }
        case '"':
            if (!string())
                return false;
            break;
        case 't':
            if (!literal("true", 4))
                return false;
            break;
        case 'f':
            if (!literal("false", 5))
                return false;
            break;
        case 'n':
            if (!literal("null", 4))
                return false;
            break;
        default:
            if (!number())
                return false;
            break;
        }
        // After a whole value: close what ends here, then the next element or the end.
        for (;;) {
            skipSpace();
            if (open.isEmpty())
                return atEnd();
            if (atEnd())
                return false;
            const Byte c = *p++;
            if (c == ',') {
                if (open.last() == '{' && !member())
                    return false;
                break;
            }
            if (c != open.last() + 2)
                return false;
            open.removeLast();
        }
    }
}

// A key and its colon.
bool Scanner::member()
{
    skipSpace();
    if (atEnd() || *p != '"' || !string())
        return false;
    skipSpace();
    if (atEnd() || *p != ':')
        return false;
    ++p;
    return true;
}

bool Scanner::string()
{
    ++p; // the opening quote
    for (;;) {
        // Eight bytes at a time through the plain run, which is nearly all of a long string.
        while (m_end - p >= 8) {
            const quint64 marked = specialBytes(qFromLittleEndian<quint64>(p));
            if (marked) {
                p += std::countr_zero(marked) / 8;
                break;
            }
            p += 8;
        }
        if (atEnd())
            return false;
        const Byte c = *p;
        if (c == '"') {
            ++p;
            return true;
        }
        if (c == '\\') {
            ++p;
            if (!escape())
                return false;
        } else if (c < 0x20) {
            return false;
        } else if (c < 0x80) {
            ++p;
        } else if (!utf8Sequence()) {
            return false;
        }
    }
}

// After a backslash.
bool Scanner::escape()
{
    if (atEnd())
        return false;
    switch (*p++) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        return true;
    case 'u':
        break;
    default:
        return false;
    }
    unsigned unit = 0;
    if (!hexUnit(unit))
        return false;
    if (unit < 0xD800 || unit > 0xDFFF)
        return true;
    if (unit > 0xDBFF) // a low half with no high half before it
        return false;
    // A high half: the low half must be the very next escape.
    if (m_end - p < 2 || p[0] != '\\' || p[1] != 'u')
        return false;
    p += 2;
    return hexUnit(unit) && unit >= 0xDC00 && unit <= 0xDFFF;
}

bool Scanner::hexUnit(unsigned &unit)
{
    if (m_end - p < 4)
        return false;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return false;
        value = value << 4 | unsigned(digit);
    }
    p += 4;
    unit = value;
    return true;
}

// A well-formed sequence of two to four bytes: no overlong form, no surrogate, nothing
// above U+10FFFF.
bool Scanner::utf8Sequence()
{
    const Byte lead = *p;
    qsizetype following = 0;
    Byte low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        following = 3;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return false;
    }
    if (m_end - p <= following || p[1] < low || p[1] > high)
        return false;
    for (qsizetype i = 2; i <= following; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return false;
    p += following + 1;
    return true;
}

bool Scanner::number()
{
    if (*p == '-')
        ++p;
    if (atEnd())
        return false;
    if (*p == '0')
        ++p;
    else if (!(isDigit(*p) && digits()))
        return false;
    if (!atEnd() && *p == '.') {
        ++p;
        if (!digits())
            return false;
    }
    if (!atEnd() && (*p == 'e' || *p == 'E')) {
        ++p;
        if (!atEnd() && (*p == '+' || *p == '-'))
            ++p;
        if (!digits())
            return false;
    }
    return true;
}

// One digit or more.
bool Scanner::digits()
{
    const Byte *start = p;
    while (!atEnd() && isDigit(*p))
        ++p;
    return p != start;
}

bool Scanner::literal(const char *word, qsizetype length)
{
    if (m_end - p < length || std::memcmp(p, word, size_t(length)) != 0)
        return false;
    p += length;
    return true;
}

} // namespace

bool isJsonText(QByteArrayView text)
{
    const auto *begin = reinterpret_cast<const Byte *>(text.data());
    return Scanner(begin, begin + text.size()).text();
}

} // namespace kest::json
