#pragma once

#include <QByteArrayView>

namespace kest::json {

// Whether `text` is exactly one JSON text: the standard grammar with nothing added (no
// number with a leading or trailing dot, only the eight one-letter escapes and \u with four
// hex digits, no raw control character inside a string, every \u escape of a surrogate
// part of a high-low pair), well-formed UTF-8 in strings, and only whitespace around the
// value. A UTF-8 byte order mark at the very start is allowed. Qt's parser, which decides
// the rest (the top level, the depth), lets each of those through, and what it made of them
// is not what the peer wrote.
bool isJsonText(QByteArrayView text);

} // namespace kest::json
