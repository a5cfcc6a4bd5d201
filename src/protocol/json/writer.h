#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kest::json {

// Compact JSON writer: no whitespace, keys in the order given, doubles in their shortest
// round-trip form. A non-finite double marks the whole output as failed; the caller then
// sends nothing.
class Writer {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(const char *name);
    void key(const QString &name);

    void writeInt(qint64 v);
    void writeUInt(quint64 v);
    void writeDouble(double v);
    void writeBool(bool v);
    void writeText(const QString &v);
    void writeBytes(const QByteArray &v);
    // Already-encoded JSON, for the envelope around a message.
    void writeRaw(const QByteArray &json);

    bool failed() const { return m_failed; }
    QByteArray take() { return std::move(m_out); }

private:
    void separate();
    void writeQuoted(QByteArrayView utf8);

    QByteArray m_out;
    bool m_needComma = false;
    bool m_failed = false;
};

} // namespace kest::json
