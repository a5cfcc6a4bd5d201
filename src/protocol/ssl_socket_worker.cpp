#include "protocol/ssl_socket_worker.h"

#include "protocol/heap_release.h"

#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>

#include <algorithm>
#include <utility>

namespace kest {

namespace {

// What the socket is given at a time, and how much of it may wait there to be encrypted
// or sent. Handed the whole backlog at once, the TLS layer encrypts it into a block of its
// own size, and copies it twice more on its way to the kernel; in pieces, each copy stays
// small and in the cache, and the rest stays in the lines already made.
constexpr qsizetype writePieceBytes = 64 * 1024;
constexpr qint64 writeAheadBytes = 256 * 1024;

} // namespace

SslSocketWorker::SslSocketWorker(QString host, quint16 port, TlsParameters parameters, BacklogLimits limits)
    : host(std::move(host)), port(port), parameters(std::move(parameters)), waiting(limits)
{
}

SslSocketWorker::~SslSocketWorker()
{
    if (socket) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

void SslSocketWorker::setStateHandler(Connection::StateHandler handler)
{
    stateHandler = std::move(handler);
}

void SslSocketWorker::start()
{
    if (socket || ended())
        return;
    if (!QSslSocket::isFeatureSupported(QSsl::SupportedFeature::Psk)) {
        fail(QStringLiteral("TLS pre-shared keys are not supported by the TLS backend"));
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!applyTlsParameters(parameters, configuration)) {
        fail(QStringLiteral("the TLS library does not know the cipher suite"));
        return;
    }
    socket = new QSslSocket(this);
    socket->setSslConfiguration(configuration);
    connectSignals();
    report(ConnectionState::preparing);
    socket->connectToHostEncrypted(host, port);
}

void SslSocketWorker::connectSignals()
{
    // The handshake waits for the key inside this emission: it must be answered
    // synchronously, on this thread.
    connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            [this](QSslPreSharedKeyAuthenticator *authenticator) {
                authenticator->setIdentity(parameters.identity);
                authenticator->setPreSharedKey(parameters.key);
            },
            Qt::DirectConnection);
    // The socket keeps no options before it has a connected descriptor.
    connect(socket, &QSslSocket::connected, this, [this] {
        if (parameters.noDelay)
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
    connect(socket, &QSslSocket::encrypted, this, &SslSocketWorker::encrypted);
    connect(socket, &QSslSocket::readyRead, this, [this] { drain(false, std::nullopt); });
    connect(socket, &QSslSocket::encryptedBytesWritten, this, &SslSocketWorker::writePending);
    connect(socket, &QSslSocket::errorOccurred, this, &SslSocketWorker::errorOccurred);
    connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        fail(errors.isEmpty() ? QStringLiteral("TLS error") : errors.first().errorString());
    });
    connect(socket, &QSslSocket::disconnected, this, &SslSocketWorker::peerClosed);
}

void SslSocketWorker::encrypted()
{
    if (ended())
        return;
    // Only the one PSK suite was offered; anything else means the stack did not
    // do what it was told, and the link is not trusted.
    if (socket->sessionCipher().name() != parameters.cipher) {
        cancel();
        return;
    }
    report(ConnectionState::ready);
    // What was written during the handshake goes out now.
    writePending();
    drain(false, std::nullopt);
}

void SslSocketWorker::errorOccurred()
{
    if (ended())
        return;
    if (socket->error() == QAbstractSocket::RemoteHostClosedError) {
        peerClosed();
        return;
    }
    const QString error = socket->errorString();
    drain(false, error);
    fail(error);
}

void SslSocketWorker::peerClosed()
{
    if (ended())
        return;
    // Lines that arrived together with the end of the stream are still read.
    drain(true, std::nullopt);
    cancel();
}

void SslSocketWorker::drain(bool finished, const std::optional<QString> &error)
{
    while (socket && receiveHandler) {
        const qint64 available = socket->bytesAvailable();
        const bool last = available <= qint64(readBuffer.size());
        if (available == 0 && !finished && !error)
            return;
        const qint64 count = available > 0 ? socket->read(readBuffer.data(), readBuffer.size()) : 0;
        Received received;
        received.bytes = QByteArrayView(readBuffer.constData(), std::max<qint64>(count, 0));
        if (last) {
            received.finished = finished;
            received.error = error;
        }
        switch (receiveHandler(received)) {
        case AfterReceive::readMore:
            if (last)
                return;
            break;
        case AfterReceive::stop:
            receiveHandler = {};
            return;
        case AfterReceive::cancel:
            receiveHandler = {};
            if (!error)
                cancel();
            return;
        }
    }
}

void SslSocketWorker::receive(qsizetype maximumBytes, Connection::ReceiveHandler handler)
{
    if (ended())
        return;
    readBuffer.resize(std::max<qsizetype>(maximumBytes, 1));
    receiveHandler = std::move(handler);
    drain(false, std::nullopt);
}

void SslSocketWorker::write(Connection::ByteMaker make, qint64 heldBytes)
{
    if (ended())
        return;
    waiting.append(std::move(make), heldBytes);
    writePending();
    // The tablet links again and gets a fresh snapshot, which is worth more than a backlog.
    if (waiting.overLimits())
        fail(QStringLiteral("the tablet does not read: %1 lines (%2 bytes) waiting")
                 .arg(waiting.lines())
                 .arg(waiting.bytes()));
}

void SslSocketWorker::writePending()
{
    while (socket && state == ConnectionState::ready
           && socket->bytesToWrite() + socket->encryptedBytesToWrite() < writeAheadBytes) {
        if (currentOffset == current.size()) {
            if (size_t(current.size()) >= heap::largeLineBytes)
                heap::releaseFreePagesSoon();
            if (waiting.isEmpty()) {
                current = QByteArray();
                currentOffset = 0;
                return;
            }
            current = waiting.makeNext();
            currentOffset = 0;
            continue;
        }
        const qsizetype piece = std::min(current.size() - currentOffset, writePieceBytes);
        socket->write(current.constData() + currentOffset, piece);
        currentOffset += piece;
    }
}

void SslSocketWorker::cancel()
{
    if (ended())
        return;
    state = ConnectionState::cancelled;
    receiveHandler = {};
    dropWrites();
    if (socket)
        socket->abort();
    report(ConnectionState::cancelled);
}

void SslSocketWorker::fail(const QString &error)
{
    if (ended())
        return;
    state = ConnectionState::failed;
    receiveHandler = {};
    dropWrites();
    if (socket)
        socket->abort();
    report(ConnectionState::failed, error);
}

void SslSocketWorker::dropWrites()
{
    waiting.clear();
    current = QByteArray();
    currentOffset = 0;
}

void SslSocketWorker::report(ConnectionState newState, const QString &error)
{
    state = newState;
    if (stateHandler)
        stateHandler(newState, error);
}

bool SslSocketWorker::ended() const
{
    return state == ConnectionState::failed || state == ConnectionState::cancelled;
}

} // namespace kest
