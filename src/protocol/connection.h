#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace kest {

enum class ConnectionState { setup, preparing, ready, waiting, failed, cancelled };

// One completed receive. `bytes` is valid only while the handler runs.
struct Received {
    QByteArrayView bytes;
    bool finished = false;
    std::optional<QString> error;
};

// What the receive handler wants next: another receive, none (its reader is
// gone; nothing is cancelled), or the connection cancelled.
enum class AfterReceive { readMore, stop, cancel };

// A client byte stream to one peer. Every call comes from the owner's thread;
// the handlers run on the connection's own thread, one at a time, and exactly
// one receive is outstanding while the handler keeps answering readMore.
class Connection {
public:
    using StateHandler = std::function<void(ConnectionState state, const QString &error)>;
    using ReceiveHandler = std::function<AfterReceive(const Received &received)>;
    // Makes the bytes of one write. Called on the connection's own thread once the
    // writes before it are on their way, so that a large line is made only when it can
    // go out; empty bytes write nothing.
    using ByteMaker = std::function<QByteArray()>;

    virtual ~Connection() = default;

    virtual void setStateHandler(StateHandler handler) = 0;
    virtual void start() = 0;
    virtual void receive(qsizetype maximumBytes, ReceiveHandler handler) = 0;
    // Writes in call order, made or not. `heldBytes` is about what the maker keeps until
    // it is called (the payload of its line), for the bound on what one link may have
    // waiting.
    virtual void write(ByteMaker make, qint64 heldBytes) = 0;
    virtual void cancel() = 0;
};

} // namespace kest
