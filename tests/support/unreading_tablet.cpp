/*
 * Accepts TLS-PSK connections in this process and never reads from them, while optionally keeping
 * its own sending side busy. Each accepted connection replaces the one before it, so there is one
 * current socket. Its encrypted and bytes-written signals both lead to topUp, which refills the
 * queue. All of this needs a running event loop.
 */
#include "support/unreading_tablet.h"

#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>

namespace kest::test {

namespace {

// What the tablet's socket takes in before it stops reading from the kernel.
constexpr qint64 tabletReadBufferBytes = 4096;
// How much of the repeated line may wait in the tablet's socket.
constexpr qint64 tabletWriteAheadBytes = 16 * 1024;

} // namespace

UnreadingTablet::UnreadingTablet(QByteArray keyHex) : key(QByteArray::fromHex(keyHex))
{
    listen(QHostAddress::LocalHost, 0);
}

UnreadingTablet::~UnreadingTablet()
{
    if (socket)
        socket->abort();
}

void UnreadingTablet::incomingConnection(qintptr descriptor)
{
    // Aborting the old socket fires its disconnected handler, which counts the ending and deletes
    // that socket.
    if (socket)
        socket->abort();
    auto *next = new QSslSocket(this);
    socket = next;
    ++accepted;
    next->setReadBufferSize(tabletReadBufferBytes);
    if (!next->setSocketDescriptor(descriptor)) {
        // The QPointer turns null here, so linked() stays false, though the connection has been
        // counted.
        delete next;
        return;
    }
    next->setReadBufferSize(tabletReadBufferBytes); // for the socket made with the descriptor
    // Shrinks the kernel's buffer too; otherwise it would absorb much more before the sender is
    // held up.
    next->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(tabletReadBufferBytes));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2);
    configuration.setCiphers({QSslCipher(QStringLiteral("PSK-AES128-GCM-SHA256"))});
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    next->setSslConfiguration(configuration);
    // The authenticator is valid only during the signal, so the key must be set in a direct call.
    QObject::connect(
        next, &QSslSocket::preSharedKeyAuthenticationRequired, next,
        [this](QSslPreSharedKeyAuthenticator *authenticator) { authenticator->setPreSharedKey(key); },
        Qt::DirectConnection);
    QObject::connect(next, &QSslSocket::encrypted, this, &UnreadingTablet::topUp);
    QObject::connect(next, &QSslSocket::encryptedBytesWritten, this, &UnreadingTablet::topUp);
    QObject::connect(next, &QSslSocket::disconnected, this, [this, next] {
        ++endings;
        next->deleteLater();
    });
    next->startServerEncryption();
}

void UnreadingTablet::keepWriting(const QByteArray &line)
{
    // The line goes out as given, so the caller supplies the newline. Before the handshake it is
    // just stored, and the encrypted signal starts the writing.
    repeated = line;
    topUp();
}

void UnreadingTablet::topUp()
{
    if (!linked() || repeated.isEmpty())
        return;
    // Counts plain and encrypted bytes still queued. A 30-byte line fills an empty queue after 547
    // writes, if nothing drains meanwhile.
    while (socket->bytesToWrite() + socket->encryptedBytesToWrite() < tabletWriteAheadBytes)
        socket->write(repeated);
}

} // namespace kest::test
