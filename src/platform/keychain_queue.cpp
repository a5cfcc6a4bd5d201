#include "platform/keychain_queue.h"

#include "platform/secret_store.h"
#include "platform/system_log.h"

namespace kest {

KeychainQueue::KeychainQueue(std::shared_ptr<SecretStore> store, std::shared_ptr<SystemLog> log)
    : store_(std::move(store))
    , log_(std::move(log))
    , keychain_(*store_, *log_)
    , answers_(new QObject)
{
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("keychain"));
}

KeychainQueue::~KeychainQueue()
{
    pool_.waitForDone();
    // Drops the answers still waiting to be handed back.
    delete answers_;
}

void KeychainQueue::post(std::function<void(const Keychain &)> work)
{
    run([this, work = std::move(work)] { work(keychain_); });
}

void KeychainQueue::run(std::function<void()> job)
{
    pool_.start(std::move(job));
}

} // namespace kest
