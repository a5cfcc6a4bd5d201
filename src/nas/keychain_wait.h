#pragma once

#include "platform/keychain_queue.h"

#include <QObject>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kest {

// Suspends a task of the monitor until the keychain queue has run `work`, off the main
// thread; resumes on the main thread with its result, or with none once `owner` is gone
// (the monitor was destroyed meanwhile: nothing may be touched).
template<class Result>
class KeychainWait {
public:
    KeychainWait(KeychainQueue &queue, QObject *owner, std::function<Result(const Keychain &)> work)
        : queue_(queue)
        , owner_(owner)
        , work_(std::move(work))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> task)
    {
        // The answer's receiver: a child of the owner, so it goes when the owner goes.
        auto *receiver = new QObject(owner_);
        auto resumed = std::make_shared<bool>(false);
        QObject::connect(receiver, &QObject::destroyed, [task, resumed] {
            if (!std::exchange(*resumed, true))
                task.resume();
        });
        queue_.ask(receiver, std::move(work_), [this, task, resumed, receiver](Result answer) {
            result_ = std::move(answer);
            *resumed = true;
            delete receiver;
            task.resume();
        });
    }
    std::optional<Result> await_resume() { return std::move(result_); }

private:
    KeychainQueue &queue_;
    QObject *owner_;
    std::function<Result(const Keychain &)> work_;
    std::optional<Result> result_;
};

} // namespace kest
