#pragma once

#include "platform/keychain.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

namespace kest {

// The helper's keychain calls, kept off the main thread: a keyring may wait seconds on an
// unlock prompt or a slow service, and the windows and the tray must stay live meanwhile.
// Calls run one at a time on a thread of their own, in the order they were asked, so a read
// asked after a save sees what was saved. Each answer comes back on the thread that made the
// queue.
class KeychainQueue {
public:
    // Both must be given.
    KeychainQueue(std::shared_ptr<SecretStore> store, std::shared_ptr<SystemLog> log);
    // Runs the calls still waiting before it returns (each is bounded by the store's own
    // time limit, and a code or password the user saved must not be lost); answers not yet
    // handed back are dropped.
    ~KeychainQueue();
    KeychainQueue(const KeychainQueue &) = delete;
    KeychainQueue &operator=(const KeychainQueue &) = delete;

    // Runs `work(keychain)` after every call asked before it, and hands its result to `then`
    // on the queue's own thread, only while `receiver` still exists then.
    template<class Work, class Then>
    void ask(QObject *receiver, Work work, Then then)
    {
        run([this, work = std::move(work), then = std::move(then), receiver = QPointer<QObject>(receiver)]() mutable {
            auto result = work(keychain_);
            QMetaObject::invokeMethod(
                answers_,
                [then = std::move(then), receiver, result = std::move(result)]() mutable {
                    if (receiver)
                        then(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }
    // Runs `work(keychain)` after every call asked before it; nothing comes back.
    void post(std::function<void(const Keychain &)> work);

private:
    void run(std::function<void()> job);

    std::shared_ptr<SecretStore> store_;
    std::shared_ptr<SystemLog> log_;
    Keychain keychain_;
    // Lives on the queue's own thread; answers are delivered through it.
    QObject *answers_;
    QThreadPool pool_;
};

} // namespace kest
