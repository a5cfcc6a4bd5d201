#include "protocol/ssl_socket_worker.h"

#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>

#include <algorithm>
#include <utility>

namespace kest {

SslSocketWorker::SslSocketWorker(QString host, quint16 port, TlsParameters parameters)
    : host(std::move(host)), port(port), parameters(std::move(parameters))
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
    // QSslSocket keeps what is written during the handshake until it is done.
    if (!unsent.isEmpty())
        socket->write(std::exchange(unsent, {}));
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

void SslSocketWorker::write(const QByteArray &bytes)
{
    if (ended())
        return;
    if (socket)
        socket->write(bytes);
    else
        unsent.append(bytes);
}

void SslSocketWorker::cancel()
{
    if (ended())
        return;
    state = ConnectionState::cancelled;
    receiveHandler = {};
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
    if (socket)
        socket->abort();
    report(ConnectionState::failed, error);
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
