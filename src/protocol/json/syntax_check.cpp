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

// Sixteen bytes as signed lanes: a compiler vector, SSE2 or NEON where the machine has them.
typedef signed char Lanes __attribute__((vector_size(16)));

// Marks the bytes that need a closer look inside a string: a quote, a backslash, a control
// character or a byte of a multi-byte sequence.
inline Lanes specialLanes(const Byte *at)
{
    Lanes v;
    std::memcpy(&v, at, sizeof v);
    // As signed lanes, the bytes from 0x80 up are below zero, so one comparison finds them
    // with the control characters.
    return (v == '"') | (v == '\\') | (v < 0x20);
}

inline bool anyMarked(Lanes marked)
{
    quint64 halves[2];
    std::memcpy(halves, &marked, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The offset of the first marked byte of the sixteen at `at`, or 16 when there is none.
inline int firstSpecialOf16(const Byte *at)
{
    const Lanes marked = specialLanes(at);
    const auto *half = reinterpret_cast<const uchar *>(&marked);
    if (const quint64 low = qFromLittleEndian<quint64>(half))
        return std::countr_zero(low) / 8;
    if (const quint64 high = qFromLittleEndian<quint64>(half + 8))
        return 8 + std::countr_zero(high) / 8;
    return 16;
}

// Past the plain run of a string at `at`: 16 bytes, which hold most keys and short texts
// whole; then 64 bytes at a time, then 16, through what is nearly all of a long string.
inline const Byte *skipPlain(const Byte *at, const Byte *end)
{
    if (end - at < 16)
        return at;
    if (const int plain = firstSpecialOf16(at); plain < 16)
        return at + plain;
    at += 16;
    while (end - at >= 64) {
        if (anyMarked(specialLanes(at) | specialLanes(at + 16) | specialLanes(at + 32) | specialLanes(at + 48)))
            break;
        at += 64;
    }
    while (end - at >= 16) {
        const int plain = firstSpecialOf16(at);
        at += plain;
        if (plain < 16)
            break;
    }
    return at;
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
    Scanner(const Byte *begin, const Byte *end) : m_at(begin), m_end(end) {}

    bool text();

private:
    bool atEnd() const { return m_at == m_end; }
    void skipSpace()
    {
        while (!atEnd() && isSpace(*m_at))
            ++m_at;
    }
    bool member();
    bool string();
    bool escape();
    bool hexUnit(unsigned &unit);
    bool utf8Sequence();
    bool number();
    bool digits();
    bool literal(const char *word, qsizetype length);

    const Byte *m_at;
    const Byte *const m_end;
};

bool Scanner::text()
{
    if (m_end - m_at >= 3 && m_at[0] == 0xEF && m_at[1] == 0xBB && m_at[2] == 0xBF)
        m_at += 3;
    QVarLengthArray<Byte, 64> open; // '{' or '[' for each container around m_at, innermost last
    for (;;) {
        // One value.
        skipSpace();
        if (atEnd())
            return false;
        switch (*m_at) {
        case '{':
        case '[': {
            const Byte bracket = *m_at++;
            skipSpace();
            if (!atEnd() && *m_at == bracket + 2) { // '}' and ']' follow their openers by two
                ++m_at;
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
            const Byte c = *m_at++;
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
    if (atEnd() || *m_at != '"' || !string())
        return false;
    skipSpace();
    if (atEnd() || *m_at != ':')
        return false;
    ++m_at;
    return true;
}

bool Scanner::string()
{
    ++m_at; // the opening quote
    for (;;) {
        m_at = skipPlain(m_at, m_end);
        if (atEnd())
            return false;
        const Byte c = *m_at;
        if (c == '"') {
            ++m_at;
            return true;
        }
        if (c == '\\') {
            ++m_at;
            if (!escape())
                return false;
        } else if (c < 0x20) {
            return false;
        } else if (c < 0x80) {
            ++m_at;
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
    switch (*m_at++) {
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
    if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
        return false;
    m_at += 2;
    return hexUnit(unit) && unit >= 0xDC00 && unit <= 0xDFFF;
}

bool Scanner::hexUnit(unsigned &unit)
{
    if (m_end - m_at < 4)
        return false;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(m_at[i]);
        if (digit < 0)
            return false;
        value = value << 4 | unsigned(digit);
    }
    m_at += 4;
    unit = value;
    return true;
}

// A well-formed sequence of two to four bytes: no overlong form, no surrogate, nothing
// above U+10FFFF.
bool Scanner::utf8Sequence()
{
    const Byte lead = *m_at;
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
    if (m_end - m_at <= following || m_at[1] < low || m_at[1] > high)
        return false;
    for (qsizetype i = 2; i <= following; ++i)
        if ((m_at[i] & 0xC0) != 0x80)
            return false;
    m_at += following + 1;
    return true;
}

bool Scanner::number()
{
    if (*m_at == '-')
        ++m_at;
    if (atEnd())
        return false;
    if (*m_at == '0')
        ++m_at;
    else if (!(isDigit(*m_at) && digits()))
        return false;
    if (!atEnd() && *m_at == '.') {
        ++m_at;
        if (!digits())
            return false;
    }
    if (!atEnd() && (*m_at == 'e' || *m_at == 'E')) {
        ++m_at;
        if (!atEnd() && (*m_at == '+' || *m_at == '-'))
            ++m_at;
        if (!digits())
            return false;
    }
    return true;
}

// One digit or more.
bool Scanner::digits()
{
    const Byte *start = m_at;
    while (!atEnd() && isDigit(*m_at))
        ++m_at;
    return m_at != start;
}

bool Scanner::literal(const char *word, qsizetype length)
{
    if (m_end - m_at < length || std::memcmp(m_at, word, size_t(length)) != 0)
        return false;
    m_at += length;
    return true;
}

} // namespace

bool isJsonText(QByteArrayView text)
{
    const auto *begin = reinterpret_cast<const Byte *>(text.data());
    return Scanner(begin, begin + text.size()).text();
}

} // namespace kest::json
