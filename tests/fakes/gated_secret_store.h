#pragma once

#include "platform/secret_store.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace kest {

// A keyring that answers only once the test opens its gate, as one waiting on an unlock
// prompt or a slow service does; it notes whether it was ever called on the main thread.
// The calls pass to `inner`. A closed gate holds each call for at most `longest`, so a
// helper that waits for the keyring on the main thread fails its test instead of hanging.
// Calls of a thread whose calls are given up leave the gate at once, failed.
class GatedSecretStore final : public SecretStore {
public:
    explicit GatedSecretStore(std::shared_ptr<SecretStore> inner,
                              std::chrono::milliseconds longest = std::chrono::seconds(5))
        : inner_(std::move(inner))
        , longest_(longest)
    {
    }

    // Holds the calls for items of `kind` only, or all calls when it is empty.
    void close(const QString &kind = {})
    {
        const std::lock_guard lock(mutex_);
        open_ = false;
        heldKind_ = kind;
    }
    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool calledOnMainThread() const { return onMain_; }
    // Calls waiting at the gate now.
    int waiting() const { return waiting_; }

    SecretRead read(const SecretId &item, UnlockPrompt prompt) override
    {
        if (!pass(item))
            return {std::nullopt, true};
        return inner_->read(item, prompt);
    }
    Outcome store(const SecretId &item, const QByteArray &secret) override
    {
        if (!pass(item))
            return {false, cancelledStatus};
        return inner_->store(item, secret);
    }
    void remove(const SecretId &item) override
    {
        if (pass(item))
            inner_->remove(item);
    }
    void setCallsCancelled(std::thread::id caller, bool cancelled) override
    {
        {
            const std::lock_guard lock(mutex_);
            if (cancelled)
                cancelled_.insert(caller);
            else
                cancelled_.erase(caller);
        }
        opened_.notify_all();
    }

    // The status of a write given up while it waited at the gate.
    static constexpr int cancelledStatus = 19;

private:
    // Whether the call goes on to the inner store: not when its thread's calls are given up.
    bool pass(const SecretId &item)
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onMain_ = true;
        std::unique_lock lock(mutex_);
        if (!heldKind_.isEmpty() && item.kind != heldKind_)
            return true;
        const auto caller = std::this_thread::get_id();
        ++waiting_;
        opened_.wait_for(lock, longest_, [&] { return open_ || cancelled_.contains(caller); });
        --waiting_;
        return !cancelled_.contains(caller);
    }

    std::shared_ptr<SecretStore> inner_;
    std::chrono::milliseconds longest_;
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
    QString heldKind_;
    std::set<std::thread::id> cancelled_;
    std::atomic<bool> onMain_ = false;
    std::atomic<int> waiting_ = 0;
};

} // namespace kest
