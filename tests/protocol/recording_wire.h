#pragma once

#include "protocol/basic_wire.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <ostream>

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace kest::test {

// A Wire whose message is the envelope line itself, so tests see exactly which
// lines were handed on. Lines containing "refused" fail to decode, and the
// message "unencodable" fails to encode.
using LineWire = BasicWire<QByteArray>;

struct WireLog {
    QList<QByteArray> events;
    int decodeCalls = 0;

    QList<QByteArray> messages() const;
};

inline const char *stateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::setup: return "setup";
    case ConnectionState::preparing: return "preparing";
    case ConnectionState::ready: return "ready";
    case ConnectionState::waiting: return "waiting";
    case ConnectionState::failed: return "failed";
    case ConnectionState::cancelled: return "cancelled";
    }
    return "?";
}

// Every callback writes into the shared log, which outlives the Wire.
inline std::unique_ptr<LineWire> makeRecordingWire(std::shared_ptr<Connection> connection,
                                                   const std::shared_ptr<WireLog> &log)
{
    MessageCodec<QByteArray> codec{
        [log](QByteArrayView line) -> std::optional<QByteArray> {
            ++log->decodeCalls;
            if (line.contains(QByteArrayView("refused")))
                return std::nullopt;
            return line.toByteArray();
        },
        [](const QByteArray &message) -> std::optional<QByteArray> {
            if (message == "unencodable")
                return std::nullopt;
            return message;
        },
    };
    auto wire = std::make_unique<LineWire>(std::move(connection), std::move(codec));
    wire->onState = [log](ConnectionState state, const QString &) {
        log->events.append(QByteArray("state:") + stateName(state));
    };
    wire->onMismatch = [log](qint64 version) { log->events.append("mismatch:" + QByteArray::number(version)); };
    wire->onMessage = [log](const QByteArray &line) { log->events.append("message:" + line); };
    return wire;
}

inline QList<QByteArray> WireLog::messages() const
{
    QList<QByteArray> lines;
    for (const QByteArray &event : events)
        if (event.startsWith("message:"))
            lines.append(event.mid(8));
    return lines;
}

} // namespace kest::test
