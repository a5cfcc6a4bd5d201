/*
 * Walks two names side by side, comparing digit runs as numbers and other characters one by one,
 * until the first difference decides. Zero does not mean identical text: "EN01" and "en1" compare
 * equal.
 */
#include "sources/status/natural_order.h"

namespace kest {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Compares the digit runs starting at a[i] and b[j] by value and moves past them.
int compareNumbers(QStringView a, qsizetype &i, QStringView b, qsizetype &j)
{
    // Zeros in front are skipped so that the lengths below can be compared; a run of zeros alone
    // ends up with length 0.
    while (i < a.size() && a[i] == u'0')
        ++i;
    while (j < b.size() && b[j] == u'0')
        ++j;
    const qsizetype startA = i, startB = j;
    while (i < a.size() && isAsciiDigit(a[i]))
        ++i;
    while (j < b.size() && isAsciiDigit(b[j]))
        ++j;
    const qsizetype lenA = i - startA, lenB = j - startB;
    // The longer run is the larger number, as 10 is against 2. Nothing is converted, so no run is
    // too long.
    if (lenA != lenB)
        return lenA < lenB ? -1 : 1;
    const int c = a.mid(startA, lenA).compare(b.mid(startB, lenB));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int naturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            if (const int c = compareNumbers(a, i, b, j))
                return c;
            continue;
        }
        const char32_t ca = QChar::toCaseFolded(a[i].unicode());
        const char32_t cb = QChar::toCaseFolded(b[j].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // The name with text left over comes later: "en" before "en0".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace kest
