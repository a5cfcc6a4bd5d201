#pragma once

#include "platform/secret_store.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kest {

// A keyring that answers only once the test opens its gate, as one waiting on an unlock
// prompt or a slow service does; it notes whether it was ever called on the main thread.
// The calls pass to `inner`. A closed gate holds each call for at most `longest`, so a
// helper that waits for the keyring on the main thread fails its test instead of hanging.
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

    std::optional<QByteArray> read(const SecretId &item) override
    {
        pass(item);
        return inner_->read(item);
    }
    Outcome store(const SecretId &item, const QByteArray &secret) override
    {
        pass(item);
        return inner_->store(item, secret);
    }
    void remove(const SecretId &item) override
    {
        pass(item);
        inner_->remove(item);
    }

private:
    void pass(const SecretId &item)
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onMain_ = true;
        std::unique_lock lock(mutex_);
        if (!heldKind_.isEmpty() && item.kind != heldKind_)
            return;
        ++waiting_;
        opened_.wait_for(lock, longest_, [this] { return open_; });
        --waiting_;
    }

    std::shared_ptr<SecretStore> inner_;
    std::chrono::milliseconds longest_;
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
    QString heldKind_;
    std::atomic<bool> onMain_ = false;
    std::atomic<int> waiting_ = 0;
};

} // namespace kest
