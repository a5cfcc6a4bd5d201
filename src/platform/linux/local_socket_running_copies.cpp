#include "platform/linux/local_socket_running_copies.h"

#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest {

namespace {

const QByteArray quitRequest = "quit\n";

// Only a process of this user may end the helper. The socket's folder and mode already keep
// others out; the peer's credentials say so for certain.
bool peerIsThisUser(const QLocalSocket &peer)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(peer.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

std::optional<std::pair<quint64, quint64>> LocalSocketRunningCopies::fileIdentity(const QString &path)
{
    struct stat s {};
    if (::lstat(QFile::encodeName(path).constData(), &s) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64>(s.st_dev, s.st_ino);
}

LocalSocketRunningCopies::LocalSocketRunningCopies(QString socketPath, std::function<void()> quit,
                                                   int answerWaitMs, QObject *parent)
    : QObject(parent)
    , path_(std::move(socketPath))
    , quit_(std::move(quit))
    , answerWaitMs_(answerWaitMs)
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &LocalSocketRunningCopies::admit);
}

QString LocalSocketRunningCopies::socketPathFor(const QString &bundleID)
{
    // Qt hands out the runtime folder only when it belongs to this user, and makes it 0700;
    // without XDG_RUNTIME_DIR it makes a private one in the temporary folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return folder + u'/' + bundleID + u'.' + QString::number(::getuid());
}

void LocalSocketRunningCopies::askOthersToQuit()
{
    if (path_.isEmpty() || asked_)
        return;
    asked_ = true;
    auto *older = new QLocalSocket(this);
    // The older copy closes the connection once it has let the name go. No older copy (no
    // socket, or a stale one nobody listens on) fails the connection at once.
    const auto done = [this, older] {
        takeName();
        older->deleteLater();
    };
    connect(older, &QLocalSocket::connected, older, [older] { older->write(quitRequest); });
    connect(older, &QLocalSocket::stateChanged, this, [done](QLocalSocket::LocalSocketState state) {
        if (state == QLocalSocket::UnconnectedState)
            done();
    });
    // An older copy that does not answer keeps running, without the name.
    QTimer::singleShot(answerWaitMs_, this, [this] { takeName(); });
    older->connectToServer(path_);
}

void LocalSocketRunningCopies::takeName()
{
    if (server_.isListening())
        return;
    // The socket of a copy that is gone, or of one that did not answer in time.
    QLocalServer::removeServer(path_);
    // Failing that, this copy runs on; a later one simply does not find it.
    if (server_.listen(path_))
        socketFile_ = fileIdentity(path_);
}

void LocalSocketRunningCopies::admit()
{
    while (QLocalSocket *peer = server_.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        if (!peerIsThisUser(*peer)) {
            peer->abort();
            continue;
        }
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { read(peer); });
        if (peer->bytesAvailable() > 0)
            read(peer);
    }
}

void LocalSocketRunningCopies::read(QLocalSocket *peer)
{
    if (peer->bytesAvailable() < quitRequest.size())
        return;
    if (peer->read(quitRequest.size()) == quitRequest)
        retire(peer);
    else
        peer->abort();
}

void LocalSocketRunningCopies::retire(QLocalSocket *peer)
{
    // Let the name go before the newer copy hears that it may take it. Closing removes the
    // socket file, so only while the file is still this copy's own.
    if (pathIsStillOurs())
        server_.close();
    peer->abort();
    if (quit_)
        quit_();
}

bool LocalSocketRunningCopies::pathIsStillOurs() const
{
    return socketFile_ && fileIdentity(path_) == socketFile_;
}

} // namespace kest
