#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QStringList>
#include <QTemporaryDir>

namespace kest::test {

// A small HTTPS server on loopback, in this process's main thread, with a certificate
// from a certificate authority made for the test. Clients trust it only by adding that
// authority (`clientTls`). Paths it was not given answer 404; `stall` accepts
// connections and never answers.
class HttpsPictureServer : public QObject {
public:
    // False when the certificates cannot be made here (no openssl).
    bool start();
    quint16 port() const { return m_server.serverPort(); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QSslConfiguration clientTls() const;

    void serve(const QString &path, const QByteArray &body) { m_bodies.insert(path, body); }
    void stall() { m_stalling = true; }
    QStringList requestedPaths() const { return m_requested; }

private:
    void answer(QSslSocket *socket);

    QTemporaryDir m_dir;
    QSslServer m_server;
    QList<QSslCertificate> m_authority;
    QHash<QString, QByteArray> m_bodies;
    QStringList m_requested;
    bool m_stalling = false;
};

} // namespace kest::test
