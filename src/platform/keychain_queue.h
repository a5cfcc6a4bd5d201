#pragma once

#include "platform/keychain.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace kest {

// The helper's keychain calls, kept off the main thread: a keyring may wait seconds on an
// unlock prompt or a slow service, and the windows and the tray must stay live meanwhile.
// Calls run one at a time on a thread of their own, in the order they were asked, so a read
// asked after a save sees what was saved. Each answer comes back on the thread that made the
// queue.
class KeychainQueue {
public:
    // How long the saves still waiting or running when the queue goes may take, in all,
    // counted from when the helper began to end (or from the queue's end).
    static constexpr std::chrono::milliseconds savesAtEnd{1500};

    // Both must be given.
    KeychainQueue(std::shared_ptr<SecretStore> store, std::shared_ptr<SystemLog> log);
    // Drops the reads still waiting and gives up the one running: their answers would reach
    // nobody. The saves (and removals) still waiting or running get until `savesAtEnd`; those
    // left then are dropped with a log line and the running one given up: what they held
    // stays in memory only, as after a failed save. Answers not yet handed back are dropped.
    ~KeychainQueue();
    KeychainQueue(const KeychainQueue &) = delete;
    KeychainQueue &operator=(const KeychainQueue &) = delete;

    // Runs the read `work(keychain)` after every call asked before it, and hands its result
    // to `then` on the queue's own thread, only while `receiver` still exists then.
    template<class Work, class Then>
    void ask(QObject *receiver, Work work, Then then)
    {
        run(Call::read,
            [this, work = std::move(work), then = std::move(then), receiver = QPointer<QObject>(receiver)]() mutable {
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
    // Runs the save or removal `work(keychain)` after every call asked before it; nothing
    // comes back.
    void post(std::function<void(const Keychain &)> work);

private:
    enum class Call { read, write };
    struct Job {
        Call call;
        std::function<void()> work;
    };

    void run(Call call, std::function<void()> work);
    void serve();

    std::shared_ptr<SecretStore> store_;
    std::shared_ptr<SystemLog> log_;
    Keychain keychain_;
    // Lives on the thread that made the queue; answers are delivered through it.
    QObject *answers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> waiting_;
    std::optional<Call> running_;
    bool ending_ = false;
    bool givenUp_ = false;
    std::thread thread_;
};

} // namespace kest
