/*
 * Serves byte arrays over HTTP or HTTPS on the loopback interface, inside the test's own event
 * loop. start() opens one of two servers, for HTTPS after creating a throwaway authority and a
 * server certificate with the openssl program. Both servers hand their sockets to take(), which
 * collects a request, records its path and either answers it or parks it in m_waiting until
 * release() is called for that path. Clients of the HTTPS server need clientTls(), which is useful
 * only after start() has filled m_authority.
 */
#include "support/picture_server.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>

namespace kest::test {

namespace {

// Runs in the given folder, so the arguments can use bare file names. A missing program, a
// timeout, a crash and a non-zero exit code all give false.
bool openssl(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// An unreadable file gives empty bytes, which start() notices later as an empty certificate list
// or a null key.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool PictureServer::start(Scheme scheme)
{
    m_scheme = scheme;
    if (scheme == Scheme::http) {
        m_server = &m_plainServer;
        connect(&m_plainServer, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several queued connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_plainServer.nextPendingConnection())
                take(socket);
        });
        // Port 0 lets the system pick a free port.
        return m_plainServer.listen(QHostAddress::LocalHost, 0);
    }
    const QString dir = m_dir.path();
    // Clients connect by IP address, and certificate checks look for that address in
    // subjectAltName.
    QFile extensions(dir + QStringLiteral("/server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n") < 0)
        return false;
    // Closing flushes the buffered text to disk before openssl reads the file in the last step
    // below.
    extensions.close();
    // The -nodes option leaves the keys unencrypted, so nothing asks for a passphrase.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The order matters: first a self-signed authority, then the server's key and signing request,
    // then the authority's signature on that request. Each step writes files that the last one
    // reads, and the first failure skips the rest.
    if (!openssl(dir, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                          + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                        QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                        QStringLiteral("-subj"), QStringLiteral("/CN=Media Test Authority")})
        || !openssl(dir, QStringList{QStringLiteral("req")} + ec
                             + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                           QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                           QStringLiteral("/CN=127.0.0.1")})
        || !openssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                          QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                          QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                          QStringLiteral("-extfile"), QStringLiteral("server.ext"), QStringLiteral("-out"),
                          QStringLiteral("server.pem")}))
        return false;

    m_authority = QSslCertificate::fromData(fileBytes(dir + QStringLiteral("/ca.pem")));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(fileBytes(dir + QStringLiteral("/server.pem")));
    // The algorithm has to match the EC keys requested above, or the key would be null.
    const QSslKey key(fileBytes(dir + QStringLiteral("/server.key")), QSsl::Ec);
    if (m_authority.isEmpty() || chain.isEmpty() || key.isNull())
        return false;

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(chain.front());
    tls.setPrivateKey(key);
    m_tlsServer.setSslConfiguration(tls);
    // For a TLS server this signal comes once the handshake is done and the socket is queued;
    // newConnection could find the queue still empty.
    connect(&m_tlsServer, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_tlsServer.nextPendingConnection())
            take(socket);
    });
    return m_tlsServer.listen(QHostAddress::LocalHost, 0);
}

PictureServer::~PictureServer()
{
    // The connections still open are the servers' children, gone only after the members
    // their handlers use: ended first, while those exist (a held one is still listed).
    qDeleteAll(m_plainServer.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
    qDeleteAll(m_tlsServer.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
}

QUrl PictureServer::address(const QString &path) const
{
    return QUrl((m_scheme == Scheme::https ? QStringLiteral("https://") : QStringLiteral("http://")) + host() + path);
}

QSslConfiguration PictureServer::clientTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the system's authorities, so a client with this configuration accepts only
    // certificates issued by the test's own.
    tls.setCaCertificates(m_authority);
    return tls;
}

// Keeps the state of each connection in dynamic properties on its socket, so it disappears with
// the socket.
void PictureServer::take(QTcpSocket *socket)
{
    connect(socket, &QIODevice::readyRead, this, [this, socket] {
        // A request may arrive in several pieces, so the bytes are joined until the blank line
        // that ends the headers. While m_stalling is set, complete requests are neither recorded
        // nor answered. The "answered" mark stops later bytes from causing a second reply.
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n") || m_stalling || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        // The second word of the request line: "GET /a.png HTTP/1.1" gives "/a.png".
        const QString path = QString::fromUtf8(request.left(request.indexOf("\r\n")).split(' ').value(1));
        m_requested.append(path);
        if (m_held.contains(path))
            m_waiting.append({socket, path});
        else
            answer(socket, path);
    });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // A client may leave while its request is held; dropping the entry keeps release() from
    // writing to a deleted socket.
    connect(socket, &QObject::destroyed, this, [this, socket] {
        m_waiting.removeIf([socket](const auto &waiting) { return waiting.first == socket; });
    });
}

// Lifts the hold first, so later requests for the path are answered at once. The loop uses a copy
// because the matching entries have already left m_waiting. With /a, /b and /a waiting, releasing
// /a answers the first and third and leaves /b.
void PictureServer::release(const QString &path)
{
    m_held.remove(path);
    const auto waiting = m_waiting;
    m_waiting.removeIf([&path](const auto &w) { return w.second == path; });
    for (const auto &[socket, held] : waiting)
        if (held == path)
            answer(socket, path);
}

void PictureServer::answer(QTcpSocket *socket, const QString &path)
{
    // Looked up only now, so a held request gets the body registered at the time of its release.
    // An unknown path gets a 404 with length 0.
    const auto body = m_bodies.constFind(path);
    const QByteArray status = body == m_bodies.cend() ? "404 Not Found" : "200 OK";
    const QByteArray content = body == m_bodies.cend() ? QByteArray() : *body;
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                  + QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" + content);
    // Closes only after the pending bytes are written, matching the "Connection: close" header:
    // one request per connection.
    socket->disconnectFromHost();
}

} // namespace kest::test
