/*
 * Runs one connection attempt from the main thread while its bytes are handled on the connection's
 * thread. Received bytes go from the handler installed in start() to Reader::take, which cuts them
 * into lines, and on to takeLine, which passes lines of the current version to the installed line
 * handler and posts other versions to onMismatch. State changes are posted the same way and also
 * update an atomic flag that isReadyNow reads. The line handler must be set before start(),
 * because both threads reach it without a lock.
 */
#include "protocol/wire_base.h"

#include "protocol/envelope_peek.h"
#include "protocol/line_cutter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace kest {

// Everything the connection's thread touches. The Wire holds it strongly and the
// connection's handlers weakly, so it outlives no Wire for longer than one
// running handler, and nothing here is reached from the main thread except
// readyNow.
struct WireBase::Reader {
    LineCutter cutter;
    VersionOneLineHandler versionOneLine;
    QPointer<WireBase> owner;
    std::atomic<bool> readyNow{false};

    AfterReceive take(const Received &received)
    {
        cutter.append(received.bytes);
        // Complete lines are handled before the end or an error is looked at, so messages that
        // arrive with the last bytes still count.
        while (const auto line = cutter.nextLine())
            takeLine(*line);
        if (!cutter.finishRead() || received.finished || received.error)
            return AfterReceive::cancel;
        return AfterReceive::readMore;
    }

    void takeLine(QByteArrayView line)
    {
        const auto peek = EnvelopePeek::read(line);
        if (!peek)
            return;
        if (peek->v != protocolVersion) {
            postToMainThread([owner = owner, version = peek->v] {
                if (owner)
                    call(owner->onMismatch, version);
            });
            return;
        }
        if (versionOneLine)
            versionOneLine(line);
    }

    void stateChanged(ConnectionState state, const QString &error)
    {
        // Stored before the post, so isReadyNow can change a little before onState runs.
        readyNow.store(state == ConnectionState::ready);
        postToMainThread([owner = owner, state, error] {
            if (owner)
                call(owner->onState, state, error);
        });
    }
};

WireBase::WireBase(std::shared_ptr<Connection> connection, QObject *parent)
    : QObject(parent), connection(std::move(connection)), reader(std::make_shared<Reader>())
{
    Q_ASSERT(QCoreApplication::instance() && thread() == QCoreApplication::instance()->thread());
    reader->owner = this;
}

WireBase::~WireBase() = default;

void WireBase::setVersionOneLineHandler(VersionOneLineHandler handler)
{
    reader->versionOneLine = std::move(handler);
}

void WireBase::start()
{
    if (started)
        return;
    started = true;
    // A strong pointer in the handlers would keep the Reader alive for as long as the connection
    // holds them.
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

void WireBase::cancel()
{
    connection->cancel();
}

bool WireBase::isReadyNow() const
{
    return reader->readyNow.load();
}

void WireBase::sendMessageJson(const QByteArray &messageJson)
{
    // Compact JSON never holds a raw LF; one here would split the envelope.
    if (messageJson.contains('\n'))
        return;
    static constexpr QByteArrayView head = R"({"v":1,"msg":)";
    static constexpr QByteArrayView tail = "}\n";
    QByteArray line;
    // Room for the exact line: the 7 bytes of {"a":1} become 13 + 7 + 2 = 22.
    line.reserve(head.size() + messageJson.size() + tail.size());
    line.append(head).append(messageJson).append(tail);
    connection->write(std::move(line));
}

void WireBase::postToMainThread(std::function<void()> delivery)
{
    // Queued even when called on the main thread, so deliveries keep their order and none runs
    // inside its caller.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(delivery), Qt::QueuedConnection);
}

} // namespace kest
