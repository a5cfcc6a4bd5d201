#pragma once

#include "protocol/connection.h"
#include "protocol/tls_parameters.h"
#include "protocol/write_backlog.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QSslSocket;

namespace kest {

// The thread-side half of SslConnection: owns the QSslSocket and runs every one
// of its calls on the "wire" thread it lives in.
class SslSocketWorker : public QObject {
public:
    SslSocketWorker(QString host, quint16 port, TlsParameters parameters, BacklogLimits limits);
    ~SslSocketWorker() override;

    void setStateHandler(Connection::StateHandler handler);
    void start();
    void receive(qsizetype maximumBytes, Connection::ReceiveHandler handler);
    void write(Connection::ByteMaker make, qint64 heldBytes);
    void cancel();

private:
    void connectSignals();
    void encrypted();
    void errorOccurred();
    void peerClosed();
    // Hands every readable byte to the receive handler, the end of the stream or
    // the error riding on the last read.
    void drain(bool finished, const std::optional<QString> &error);
    // Hands the socket what is queued, a piece at a time, while little of what it was
    // given before is still waiting to be sent.
    void writePending();
    void dropWrites();
    void fail(const QString &error);
    void report(ConnectionState state, const QString &error = {});
    bool ended() const;

    const QString host;
    const quint16 port;
    const TlsParameters parameters;
    QSslSocket *socket = nullptr;
    Connection::StateHandler stateHandler;
    Connection::ReceiveHandler receiveHandler;
    QByteArray readBuffer;
    // Writes not yet made, and the one being handed to the socket.
    WriteBacklog waiting;
    QByteArray current;
    qsizetype currentOffset = 0;
    ConnectionState state = ConnectionState::setup;
};

} // namespace kest
