#pragma once

#include "support/psk_tablet.h" // opensslKeyHex

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>

namespace kest::test {

// A TLS-PSK tablet stand-in: `openssl s_server -nocert -psk` on 127.0.0.1 at a
// port the system picks, taking one connection. What is written to it goes to the client;
// what the client sends shows up in output().
class PskTestServer {
public:
    explicit PskTestServer(QByteArray keyHex, QStringList versionOptions = {"-tls1_2"},
                           QStringList extraOptions = {});
    ~PskTestServer();

    bool start();
    quint16 port() const { return listenPort; }
    qint64 processId() const { return process.processId(); }

    void send(const QByteArray &bytes);
    // Closing the server's input ends the connection with a TLS close.
    void endInput();

    QByteArray output();
    QList<QByteArray> linesFromClient();

private:
    QByteArray keyHex;
    QStringList versionOptions;
    QStringList extraOptions;
    QProcess process;
    QByteArray collected;
    quint16 listenPort = 0;
};

// A loopback port that nothing listens on at the moment of asking.
quint16 freeLoopbackPort();

} // namespace kest::test
