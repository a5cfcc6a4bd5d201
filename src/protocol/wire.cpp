#include "protocol/wire.h"

#include "protocol/heap_release.h"
#include "protocol/json/held_bytes.h"
#include "protocol/line_cutter.h"
#include "protocol/model/envelope.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace kest {

namespace {

void postToMainThread(std::function<void()> delivery)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(delivery), Qt::QueuedConnection);
}

// Calls a copy, so that a callback may release its own Wire.
template <class Callback, class... Args>
void call(const Callback &callback, const Args &...args)
{
    if (const Callback copy = callback)
        copy(args...);
}

} // namespace

// Everything the connection's thread touches. The Wire holds it strongly and the
// connection's handlers weakly, so it outlives its Wire by at most one running
// handler; the main thread reaches nothing here but readyNow.
struct Wire::Reader {
    LineCutter cutter;
    QPointer<Wire> owner;
    std::atomic<bool> readyNow{false};

    AfterReceive take(const Received &received)
    {
        cutter.append(received.bytes);
        while (const auto line = cutter.nextLine())
            takeLine(*line);
        if (!cutter.finishRead() || received.finished || received.error)
            return AfterReceive::cancel;
        return AfterReceive::readMore;
    }

    void takeLine(QByteArrayView line)
    {
        // The reader copies what it keeps, so it may parse the buffer in place.
        auto decoded = Envelope::decode(QByteArray::fromRawData(line.data(), line.size()));
        if (decoded.message) {
            postToMainThread([owner = owner, message = std::move(*decoded.message)] {
                if (owner)
                    call(owner->onMessage, message);
            });
        } else if (decoded.foreignVersion) {
            postToMainThread([owner = owner, version = *decoded.foreignVersion] {
                if (owner)
                    call(owner->onMismatch, version);
            });
        }
        // Posted after the delivery, so the wait starts once the message is handled.
        if (size_t(line.size()) >= heap::largeLineBytes)
            heap::releaseFreePagesSoon();
    }

    void stateChanged(ConnectionState state, const QString &error)
    {
        readyNow.store(state == ConnectionState::ready);
        postToMainThread([owner = owner, state, error] {
            if (owner)
                call(owner->onState, state, error);
        });
    }
};

Wire::Wire(std::shared_ptr<Connection> connection, QObject *parent)
    : QObject(parent), connection(std::move(connection)), reader(std::make_shared<Reader>())
{
    Q_ASSERT(QCoreApplication::instance() && thread() == QCoreApplication::instance()->thread());
    reader->owner = this;
}

Wire::~Wire() = default;

void Wire::start()
{
    if (started)
        return;
    started = true;
    const std::weak_ptr<Reader> weakReader = reader;
    connection->setStateHandler([weakReader](ConnectionState state, const QString &error) {
        if (const auto reader = weakReader.lock())
            reader->stateChanged(state, error);
    });
    connection->start();
    connection->receive(maxReadBytes, [weakReader](const Received &received) {
        const auto reader = weakReader.lock();
        return reader ? reader->take(received) : AfterReceive::stop;
    });
}

void Wire::send(const Message &message)
{
    connection->write([message] { return encodeEnvelopeLine(message).value_or(QByteArray()); },
                      json::heldBytes(message));
}

void Wire::sendMade(qint64 heldBytes, std::function<Message()> make)
{
    connection->write([make = std::move(make)] { return encodeEnvelopeLine(make()).value_or(QByteArray()); },
                      heldBytes);
}

void Wire::sendLine(QByteArray line)
{
    const qint64 size = line.size();
    connection->write([line = std::move(line)] { return line; }, size);
}

void Wire::cancel()
{
    connection->cancel();
}

bool Wire::isReadyNow() const
{
    return reader->readyNow.load();
}

} // namespace kest
