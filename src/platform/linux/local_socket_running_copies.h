#pragma once

#include "platform/linux/file_turn_lock.h"
#include "platform/running_copies.h"

#include <QElapsedTimer>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QLocalSocket;

namespace kest {

// Copies of the helper find each other through one local socket per user, named after the
// bundle identifier in the user's private runtime folder. A new copy connects to it, sends
// "quit" and takes the name once the older copy has let it go (or has not answered within
// `answerWait`); the older copy, asked by a process of the same user, gives up the name and
// runs `quit`. Nothing else is accepted on the socket, and no process is ever signalled.
// A copy removes the socket file only while it is still its own, so an older copy that
// answers late, or ends late, leaves the newer copy's name in place. New copies take over
// one at a time: each holds a lock file beside the socket from connecting until its own
// socket has the name, so of copies started together each asks the one before it to quit
// (without it, the older copy's answer dropped every new copy's connection at once and
// each took the name). A copy waits for its turn without blocking, and goes ahead without
// it after a few turns' time (a holder that is stopped). Lives on the thread that made it
// (the main thread in the helper).
class LocalSocketRunningCopies final : public QObject, public RunningCopies {
public:
    static constexpr int defaultAnswerWaitMs = 3000;

    // An empty `socketPath` turns this off: no copy is asked and none can ask.
    LocalSocketRunningCopies(QString socketPath, std::function<void()> quit,
                             int answerWaitMs = defaultAnswerWaitMs, QObject *parent = nullptr);

    // The user's socket for the bundle identifier, in the runtime folder when it is private
    // to the user; empty when there is no such folder.
    static QString socketPathFor(const QString &bundleID);

    ~LocalSocketRunningCopies() override;

    void askOthersToQuit() override;
    void whenSettled(std::function<void(bool olderCopyAnswered)> settled) override;

    // Whether this copy holds the name, so that a later copy can reach it.
    bool isListening() const { return server_.isListening(); }

private:
    void waitForTurn();
    void askOlderCopy();
    void takeOver(bool olderCopyAnswered);
    void takeName();
    void settle(bool olderCopyAnswered);
    // Removes the socket file at the path when it is still the one this copy made.
    void releasePath();
    void admit();
    void read(QLocalSocket *peer);
    void retire(QLocalSocket *peer);
    static std::optional<std::pair<quint64, quint64>> fileIdentity(const QString &path);

    QString path_;
    std::function<void()> quit_;
    int answerWaitMs_;
    QLocalServer server_;
    FileTurnLock turn_;
    QElapsedTimer waitingForTurn_;
    bool asked_ = false;
    std::optional<bool> answered_;
    QList<std::function<void(bool)>> waiting_;
    std::optional<std::pair<quint64, quint64>> socketFile_; // device and inode
};

} // namespace kest
