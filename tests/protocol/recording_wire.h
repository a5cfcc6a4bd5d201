#pragma once

#include "protocol/model/message.h"
#include "protocol/wire.h"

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

// The envelope lines of a ping and a pong, as both ends write them.
inline constexpr char ping[] = R"({"v":1,"msg":{"ping":{}}})";
inline constexpr char pong[] = R"({"v":1,"msg":{"pong":{}}})";

// What a Wire handed to the main thread, in order: "state:ready",
// "mismatch:2", "message:ping" (the case name).
struct WireLog {
    QList<QByteArray> events;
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
inline std::unique_ptr<Wire> makeRecordingWire(std::shared_ptr<Connection> connection,
                                               const std::shared_ptr<WireLog> &log)
{
    auto wire = std::make_unique<Wire>(std::move(connection));
    wire->onState = [log](ConnectionState state, const QString &) {
        log->events.append(QByteArray("state:") + stateName(state));
    };
    wire->onMismatch = [log](qint64 version) { log->events.append("mismatch:" + QByteArray::number(version)); };
    wire->onMessage = [log](const Message &message) {
        log->events.append(QByteArray("message:") + caseName(message));
    };
    return wire;
}

} // namespace kest::test
