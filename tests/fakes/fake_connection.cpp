/*
 * Plays both ends of a connection without a socket or a thread. Bytes from the peer's side go
 * through deliver, which cuts them into reads for the armed handler and acts on what it answers.
 * Writes are made at once, or queued while held and made in order on release.
 */
#include "fake_connection.h"

#include <algorithm>
#include <utility>

namespace kest {

void FakeConnection::setStateHandler(StateHandler handler)
{
    stateHandler = std::move(handler);
}

void FakeConnection::start()
{
    ++startCalls;
}

void FakeConnection::receive(qsizetype maximumBytes, ReceiveHandler handler)
{
    maximumRead = maximumBytes;
    receiveHandler = std::move(handler);
}

void FakeConnection::write(ByteMaker make, qint64 heldBytes)
{
    if (holding) {
        held.append({std::move(make), heldBytes});
        return;
    }
    writtenHeldBytes.append(heldBytes);
    // A maker that returns no bytes adds nothing to the writes, though its held size is already
    // recorded.
    if (QByteArray bytes = make(); !bytes.isEmpty())
        writes.append(std::move(bytes));
}

void FakeConnection::releaseWrites()
{
    // Cleared first, or write would queue each of these again.
    holding = false;
    for (auto &[make, heldBytes] : std::exchange(held, {}))
        write(std::move(make), heldBytes);
}

void FakeConnection::cancel()
{
    ++cancels;
    // Dropping the handler first also ends a deliver loop that is under way.
    receiveHandler = {};
    report(ConnectionState::cancelled);
}

void FakeConnection::arrive(const QByteArray &bytes)
{
    deliver(bytes, false, std::nullopt);
}

void FakeConnection::arriveAndFinish(const QByteArray &bytes)
{
    deliver(bytes, true, std::nullopt);
}

void FakeConnection::arriveAndFail(const QByteArray &bytes, const QString &error)
{
    deliver(bytes, false, error);
}

void FakeConnection::report(ConnectionState state, const QString &error)
{
    if (stateHandler)
        stateHandler(state, error);
}

void FakeConnection::deliver(const QByteArray &bytes, bool finished, const std::optional<QString> &error)
{
    qsizetype offset = 0;
    while (receiveHandler) {
        // Ten bytes with a maximum of 4 arrive as 4, 4 and 2. The floor of 1 keeps a maximum of 0
        // from looping forever, and empty input still makes one read, which can carry the end or
        // the error.
        const qsizetype count = std::min(bytes.size() - offset, std::max<qsizetype>(maximumRead, 1));
        const bool last = offset + count == bytes.size();
        Received received;
        received.bytes = QByteArrayView(bytes).sliced(offset, count);
        if (last) {
            received.finished = finished;
            received.error = error;
        }
        offset += count;
        const AfterReceive next = receiveHandler(received);
        if (next != AfterReceive::readMore)
            receiveHandler = {};
        // If the handler cancels on the read that carries the error, the state becomes failed and
        // no cancel is counted.
        if (next == AfterReceive::cancel && last && error)
            report(ConnectionState::failed, *error);
        else if (next == AfterReceive::cancel)
            cancel();
        if (last)
            return;
    }
}

} // namespace kest
