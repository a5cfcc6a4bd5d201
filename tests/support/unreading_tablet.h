#pragma once

#include <QByteArray>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>

namespace kest::test {

// A tablet that stops reading: a TLS-PSK server on 127.0.0.1, in this process, whose
// socket takes in only a few KiB and is never drained, so what the helper sends piles up
// in the helper. It can keep writing a line (a ping) for as long as its link stays.
class UnreadingTablet : public QTcpServer {
public:
    explicit UnreadingTablet(QByteArray keyHex);
    ~UnreadingTablet() override;

    quint16 port() const { return serverPort(); }
    bool linked() const { return socket && socket->isEncrypted(); }
    // Connections taken and ended since this tablet was made.
    int connections() const { return accepted; }
    int ended() const { return endings; }

    // Writes `line` again and again while little of it waits to be sent (empty: stops).
    void keepWriting(const QByteArray &line);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void topUp();

    const QByteArray key;
    QPointer<QSslSocket> socket;
    QByteArray repeated;
    int accepted = 0;
    int endings = 0;
};

} // namespace kest::test
