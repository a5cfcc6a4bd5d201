#include "protocol/ssl_connection.h"

#include "protocol/ssl_socket_worker.h"

#include <openssl/crypto.h>

namespace kest {

SslConnection::SslConnection(QString host, quint16 port, TlsParameters parameters, BacklogLimits limits)
    : worker(new SslSocketWorker(std::move(host), port, std::move(parameters), limits))
{
    thread.setObjectName(QStringLiteral("wire"));
    worker->moveToThread(&thread);
    // finished() is emitted on the wire thread itself, the socket's own thread.
    // wait() returns before the thread's own exit handlers run, so OpenSSL's
    // per-thread state is released here rather than left to them.
    QObject::connect(
        &thread, &QThread::finished, worker,
        [worker = worker] {
            delete worker;
            OPENSSL_thread_stop();
        },
        Qt::DirectConnection);
    thread.start(QThread::HighPriority);
}

SslConnection::~SslConnection()
{
    thread.quit();
    thread.wait();
}

template <class Call>
void SslConnection::queue(Call call)
{
    QMetaObject::invokeMethod(worker, [worker = worker, call = std::move(call)]() mutable { call(*worker); },
                              Qt::QueuedConnection);
}

void SslConnection::setStateHandler(StateHandler handler)
{
    queue([handler = std::move(handler)](SslSocketWorker &w) mutable { w.setStateHandler(std::move(handler)); });
}

void SslConnection::start()
{
    queue([](SslSocketWorker &w) { w.start(); });
}

void SslConnection::receive(qsizetype maximumBytes, ReceiveHandler handler)
{
    queue([maximumBytes, handler = std::move(handler)](SslSocketWorker &w) mutable {
        w.receive(maximumBytes, std::move(handler));
    });
}

void SslConnection::write(ByteMaker make, qint64 heldBytes)
{
    queue([make = std::move(make), heldBytes](SslSocketWorker &w) mutable { w.write(std::move(make), heldBytes); });
}

void SslConnection::cancel()
{
    queue([](SslSocketWorker &w) { w.cancel(); });
}

} // namespace kest
