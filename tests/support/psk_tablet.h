#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTimer>

namespace kest::test {

// The link key of a pairing code as hex, made by the openssl command-line tool
// (PBKDF2-HMAC-SHA256, 200,000 rounds, 32 bytes), not by the helper's code.
QByteArray opensslKeyHex(const QByteArray &code, const QByteArray &salt);

// A tablet stand-in: `openssl s_server -nocert -psk` on 127.0.0.1 at a free
// port, serving one connection after another. What it is told to send goes to
// the open connection, or to the next one. It keeps, with their times, the
// handshakes that succeed and those that fail, and every envelope line it
// receives. Its output is collected while the event loop runs.
class PskTablet {
public:
    explicit PskTablet(const QByteArray &keyHex);
    ~PskTablet();

    bool listening() const { return listenPort != 0; }
    quint16 port() const { return listenPort; }

    void send(const QByteArray &line);
    // A ping every `periodMs` from now on (0 stops).
    void pingEvery(int periodMs);

    // Lines received from the helper, in order, over every connection.
    const QList<QByteArray> &lines() const { return received; }
    // The case name of each received message, in order.
    QStringList kinds() const;
    int count(const QString &kind) const { return int(kinds().count(kind)); }

    // Milliseconds since this object was made.
    const QList<qint64> &handshakes() const { return succeeded; }
    const QList<qint64> &failedHandshakes() const { return failed; }
    // Connections that ended after a successful handshake.
    int ended() const { return endings; }
    qint64 elapsed() const { return clock.elapsed(); }

private:
    void takeOutput();
    void takeErrors();

    QElapsedTimer clock;
    QProcess process;
    QTimer pinger;
    QByteArray outBuffer;
    QByteArray errBuffer;
    QList<QByteArray> received;
    QList<qint64> succeeded;
    QList<qint64> failed;
    int endings = 0;
    quint16 listenPort = 0;
};

} // namespace kest::test
