#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QSslServer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

class QTcpSocket;

namespace kest::test {

// A small HTTP or HTTPS server on loopback, in this process's main thread. Over HTTPS its
// certificate comes from a certificate authority made for the test: clients trust it only
// by adding that authority (`clientTls`). Paths it was not given answer 404; `stall`
// accepts connections and never answers; a held path is answered once released.
class PictureServer : public QObject {
public:
    enum class Scheme { http, https };

    ~PictureServer() override;

    // False when the certificates cannot be made here (no openssl).
    bool start(Scheme scheme = Scheme::https);
    quint16 port() const { return m_server->serverPort(); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QUrl address(const QString &path) const;
    QSslConfiguration clientTls() const;

    void serve(const QString &path, const QByteArray &body) { m_bodies.insert(path, body); }
    void stall() { m_stalling = true; }
    void hold(const QString &path) { m_held.insert(path); }
    void release(const QString &path);
    // Every request received, held ones included, in order.
    QStringList requestedPaths() const { return m_requested; }

private:
    void take(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path);

    Scheme m_scheme = Scheme::https;
    QTemporaryDir m_dir;
    QSslServer m_tlsServer;
    QTcpServer m_plainServer;
    QTcpServer *m_server = &m_tlsServer;
    QList<QSslCertificate> m_authority;
    QHash<QString, QByteArray> m_bodies;
    QStringList m_requested;
    QSet<QString> m_held;
    QList<std::pair<QTcpSocket *, QString>> m_waiting;
    bool m_stalling = false;
};

} // namespace kest::test
