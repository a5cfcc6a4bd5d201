#include "platform/linux/local_socket_running_copies.h"

#include <QFile>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <memory>

#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kest {

namespace {

const QByteArray quitRequest = "quit\n";

constexpr int turnLookMs = 20;
// A turn lasts at most the answer wait and a rename; beyond a few turns the holder is stuck.
constexpr int turnsWaitedAtMost = 4;

QString turnLockPath(const QString &socketPath)
{
    return socketPath.isEmpty() ? QString() : socketPath + QStringLiteral(".lock");
}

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
    , turn_(turnLockPath(path_))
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

LocalSocketRunningCopies::~LocalSocketRunningCopies()
{
    releasePath();
}

void LocalSocketRunningCopies::askOthersToQuit()
{
    if (asked_)
        return;
    asked_ = true;
    if (path_.isEmpty()) {
        settle(false);
        return;
    }
    waitingForTurn_.start();
    waitForTurn();
}

void LocalSocketRunningCopies::waitForTurn()
{
    if (turn_.tryTake() || !turn_.usable() || waitingForTurn_.elapsed() >= turnsWaitedAtMost * answerWaitMs_)
        askOlderCopy();
    else
        QTimer::singleShot(turnLookMs, this, &LocalSocketRunningCopies::waitForTurn);
}

void LocalSocketRunningCopies::askOlderCopy()
{
    auto *older = new QLocalSocket(this);
    // The older copy closes the connection once it has let the name go. No older copy (no
    // socket, or a stale one nobody listens on) fails the connection at once.
    auto reached = std::make_shared<bool>(false);
    connect(older, &QLocalSocket::connected, older, [older, reached] {
        *reached = true;
        older->write(quitRequest);
    });
    connect(older, &QLocalSocket::stateChanged, this, [this, older, reached](QLocalSocket::LocalSocketState state) {
        if (state != QLocalSocket::UnconnectedState)
            return;
        takeOver(*reached);
        older->deleteLater();
    });
    // An older copy that does not answer keeps running, without the name.
    QTimer::singleShot(answerWaitMs_, this, [this] { takeOver(false); });
    older->connectToServer(path_);
}

void LocalSocketRunningCopies::whenSettled(std::function<void(bool)> settled)
{
    if (answered_)
        settled(*answered_);
    else
        waiting_.append(std::move(settled));
}

void LocalSocketRunningCopies::takeOver(bool olderCopyAnswered)
{
    // Once only: a copy that has been asked to quit since must not take the name back.
    if (answered_)
        return;
    takeName();
    settle(olderCopyAnswered);
}

void LocalSocketRunningCopies::settle(bool olderCopyAnswered)
{
    if (answered_)
        return;
    answered_ = olderCopyAnswered;
    for (const auto &settled : std::exchange(waiting_, {}))
        settled(olderCopyAnswered);
}

void LocalSocketRunningCopies::takeName()
{
    // The next copy's turn comes once the name is this copy's, or could not be.
    const auto passTurn = qScopeGuard([this] { turn_.release(); });
    if (server_.isListening())
        return;
    // The server listens under a name of its own, which then moves onto the path in one
    // step, replacing the socket of a copy that is gone or did not answer in time. So the
    // name the server removes when it closes is that private one, never the path, which a
    // newer copy may hold by then.
    static std::atomic<int> bindings = 0;
    const QString bound = path_ + QStringLiteral(".%1-%2").arg(::getpid()).arg(bindings++);
    QLocalServer::removeServer(bound);
    // Failing that, this copy runs on; a later one simply does not find it.
    if (!server_.listen(bound))
        return;
    if (::rename(QFile::encodeName(bound).constData(), QFile::encodeName(path_).constData()) != 0) {
        server_.close();
        return;
    }
    socketFile_ = fileIdentity(path_);
}

void LocalSocketRunningCopies::releasePath()
{
    if (socketFile_ && fileIdentity(path_) == socketFile_)
        QFile::remove(path_);
    socketFile_.reset();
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
    // Let the name go before the newer copy hears that it may take it.
    releasePath();
    server_.close();
    peer->abort();
    if (quit_)
        quit_();
}

} // namespace kest
