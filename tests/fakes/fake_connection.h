#pragma once

#include "protocol/connection.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kest {

// An in-memory connection whose "own thread" is the test's thread: every
// handler runs synchronously inside the call that causes it, so what reaches a
// Wire, and in which order, is fully in the test's hands.
class FakeConnection final : public Connection {
public:
    void setStateHandler(StateHandler handler) override;
    void start() override;
    void receive(qsizetype maximumBytes, ReceiveHandler handler) override;
    void write(ByteMaker make, qint64 heldBytes) override;
    void cancel() override;

    // The peer's side. Bytes arrive in reads of at most the armed maximum; the
    // last read carries the end of the stream or the error, if any.
    void arrive(const QByteArray &bytes);
    void arriveAndFinish(const QByteArray &bytes);
    void arriveAndFail(const QByteArray &bytes, const QString &error);
    void report(ConnectionState state, const QString &error = {});
    // Keeps the writes unmade until released, as a busy socket does; then makes them
    // in order.
    void holdWrites() { holding = true; }
    void releaseWrites();

    bool started() const { return startCalls > 0; }
    bool receiving() const { return bool(receiveHandler); }
    int cancelCalls() const { return cancels; }
    const QList<QByteArray> &written() const { return writes; }
    // What each write said its maker held, in the order they were made.
    const QList<qint64> &heldBytes() const { return writtenHeldBytes; }

private:
    void deliver(const QByteArray &bytes, bool finished, const std::optional<QString> &error);

    StateHandler stateHandler;
    ReceiveHandler receiveHandler;
    qsizetype maximumRead = 0;
    int startCalls = 0;
    int cancels = 0;
    QList<QByteArray> writes;
    QList<qint64> writtenHeldBytes;
    QList<std::pair<ByteMaker, qint64>> held;
    bool holding = false;
};

} // namespace kest
