#include "platform/keychain_queue.h"

#include "platform/helper_ending.h"
#include "platform/secret_store.h"
#include "platform/system_log.h"

#include <algorithm>

#include <pthread.h>

namespace kest {

KeychainQueue::KeychainQueue(std::shared_ptr<SecretStore> store, std::shared_ptr<SystemLog> log)
    : store_(std::move(store))
    , log_(std::move(log))
    , keychain_(*store_, *log_)
    , answers_(new QObject)
    , thread_([this] { serve(); })
{
    pthread_setname_np(thread_.native_handle(), "keychain");
}

KeychainQueue::~KeychainQueue()
{
    const auto deadline = helperEndingSince().value_or(std::chrono::steady_clock::now()) + savesAtEnd;
    std::unique_lock lock(mutex_);
    ending_ = true;
    std::erase_if(waiting_, [](const Job &job) { return job.call == Call::read; });
    if (running_ == Call::read)
        store_->setCallsCancelled(thread_.get_id(), true);
    changed_.notify_all();
    if (!changed_.wait_until(lock, deadline, [this] { return waiting_.empty() && !running_; })) {
        // The keyring did not take them in time: the helper ends without waiting for it.
        const std::size_t dropped = waiting_.size() + (running_ == Call::write ? 1 : 0);
        for (std::size_t i = 0; i < dropped; ++i)
            log_->write(QStringLiteral("Ormelin: 키체인 저장 포기 (끝내는 중에 키체인이 답하지 않음)"));
        waiting_.clear();
        givenUp_ = true;
        if (running_)
            store_->setCallsCancelled(thread_.get_id(), true);
    }
    lock.unlock();
    changed_.notify_all();
    thread_.join();
    // Drops the answers still waiting to be handed back.
    delete answers_;
}

void KeychainQueue::post(std::function<void(const Keychain &)> work)
{
    run(Call::write, [this, work = std::move(work)] { work(keychain_); });
}

void KeychainQueue::run(Call call, std::function<void()> work)
{
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back({call, std::move(work)});
    }
    changed_.notify_all();
}

void KeychainQueue::serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        if (waiting_.empty())
            return;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        running_ = job.call;
        lock.unlock();
        job.work();
        lock.lock();
        // A read given up at the end does not give up the saves after it; once their time is
        // over, nothing runs any more.
        if (!givenUp_)
            store_->setCallsCancelled(std::this_thread::get_id(), false);
        running_.reset();
        changed_.notify_all();
    }
}

} // namespace kest
