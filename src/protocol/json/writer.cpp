/*
 * Builds JSON text by appending straight to one byte buffer, with no tree in between. Values and
 * opening brackets first pass through separate(), which decides from a single flag whether a comma
 * is due. No nesting is tracked, so the caller must balance begin and end calls and put a key
 * before each object value.
 */
#include "protocol/json/writer.h"

#include "protocol/json/base64.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kest::json {

void Writer::separate()
{
    if (m_needComma)
        m_out.append(',');
    m_needComma = true;
}

void Writer::beginObject()
{
    separate();
    m_out.append('{');
    m_needComma = false;
}

void Writer::endObject()
{
    // No separate() here, so a closing bracket never follows a comma. The closed object is itself
    // an element of its parent, hence the flag is set, whatever was inside.
    m_out.append('}');
    m_needComma = true;
}

void Writer::beginArray()
{
    separate();
    m_out.append('[');
    m_needComma = false;
}

void Writer::endArray()
{
    m_out.append(']');
    m_needComma = true;
}

void Writer::key(const char *name)
{
    // Field names are UTF-8 already: no trip through QString for every key of every message.
    separate();
    writeQuoted(QByteArrayView(name));
    m_out.append(':');
    // The value's own separate() would otherwise put a comma after the colon.
    m_needComma = false;
}

void Writer::key(const QString &name)
{
    separate();
    writeQuoted(name.toUtf8());
    m_out.append(':');
    m_needComma = false;
}

void Writer::writeInt(qint64 v)
{
    separate();
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating NUL, so the length comes from res.ptr.
    m_out.append(buf, res.ptr - buf);
}

void Writer::writeUInt(quint64 v)
{
    separate();
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, res.ptr - buf);
}

void Writer::writeDouble(double v)
{
    separate();
    if (!std::isfinite(v)) {
        m_failed = true;
        // The placeholder keeps the text well-formed while writing goes on; m_failed is never
        // cleared.
        m_out.append('0');
        return;
    }
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, res.ptr - buf);
}

void Writer::writeBool(bool v)
{
    separate();
    m_out.append(v ? "true" : "false");
}

void Writer::writeText(const QString &v)
{
    separate();
    writeQuoted(v.toUtf8());
}

void Writer::writeBytes(const QByteArray &v)
{
    separate();
    // Room for the closing of the line too, so a large payload is never moved to grow it;
    // grown by at least half, so that many small payloads (icons) do not move it each time.
    const qsizetype needed = m_out.size() + (v.size() + 2) / 3 * 4 + 64;
    // Base64 turns every started group of 3 bytes into 4 characters: 4 bytes give (4 + 2) / 3 * 4
    // = 8.
    if (needed > m_out.capacity())
        m_out.reserve(std::max(needed, m_out.capacity() + m_out.capacity() / 2));
    m_out.append('"');
    appendBase64(m_out, v);
    m_out.append('"');
}

void Writer::writeRaw(const QByteArray &json)
{
    // The text counts as one element and goes in unchecked, so it must be one complete value.
    separate();
    m_out.append(json);
}

void Writer::writeQuoted(QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
    m_out.reserve(m_out.size() + utf8.size() + 2);
    m_out.append('"');
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    const char *run = p;
    for (; p != end; ++p) {
        // Unsigned, so UTF-8 bytes from 0x80 up don't compare as negative and get escaped as
        // control characters.
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Flushes the plain bytes gathered since the last escape; run then skips the escaped byte.
        m_out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"': m_out.append("\\\""); break;
        case '\\': m_out.append("\\\\"); break;
        case '\n': m_out.append("\\n"); break;
        case '\r': m_out.append("\\r"); break;
        case '\t': m_out.append("\\t"); break;
        case '\b': m_out.append("\\b"); break;
        case '\f': m_out.append("\\f"); break;
        default: {
            const char esc[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            m_out.append(esc, sizeof esc);
        }
        }
    }
    m_out.append(run, p - run);
    m_out.append('"');
}

} // namespace kest::json
