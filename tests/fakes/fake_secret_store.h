#pragma once

#include "platform/secret_store.h"

#include <QMap>
#include <QSet>

#include <mutex>
#include <utility>

namespace kest {

// Secrets in memory, by kind and account (an empty kind: an item written before kinds
// existed). The helper calls it from its keychain thread; the test reads it from the main
// thread. `failStores` makes every write fail with `failStatus`, leaving the old secret, as
// the real store does; `failReads` makes reads fail.
class FakeSecretStore final : public SecretStore {
public:
    using Key = std::pair<QString, QString>; // kind, account

    SecretRead read(const SecretId &item, UnlockPrompt prompt) override
    {
        const std::lock_guard lock(mutex_);
        prompts_.append(prompt);
        if (failingKinds_.contains(item.kind))
            return {std::nullopt, true};
        const auto found = items_.constFind({item.kind, item.account});
        if (found == items_.cend())
            return {};
        return {*found, false};
    }
    Outcome store(const SecretId &item, const QByteArray &secret) override
    {
        const std::lock_guard lock(mutex_);
        if (failStores)
            return {false, failStatus};
        items_.insert({item.kind, item.account}, secret);
        return {true, 0};
    }
    void remove(const SecretId &item) override
    {
        const std::lock_guard lock(mutex_);
        items_.remove({item.kind, item.account});
    }

    void put(const QString &kind, const QString &account, const QByteArray &secret)
    {
        const std::lock_guard lock(mutex_);
        items_.insert({kind, account}, secret);
    }
    QByteArray value(const QString &kind, const QString &account) const
    {
        const std::lock_guard lock(mutex_);
        return items_.value({kind, account});
    }
    bool contains(const QString &kind, const QString &account) const
    {
        const std::lock_guard lock(mutex_);
        return items_.contains({kind, account});
    }
    QMap<Key, QByteArray> items() const
    {
        const std::lock_guard lock(mutex_);
        return items_;
    }

    // Reads of these kinds (an empty one: older items) fail from now on, as with a keyring
    // that is locked or does not answer; an empty set ends the failures.
    void failReads(QSet<QString> kinds)
    {
        const std::lock_guard lock(mutex_);
        failingKinds_ = std::move(kinds);
    }
    // How each read so far was allowed to ask for an unlock, in order.
    QList<UnlockPrompt> prompts() const
    {
        const std::lock_guard lock(mutex_);
        return prompts_;
    }

    // Set before the store is used, or while no call runs.
    bool failStores = false;
    int failStatus = -1;

private:
    mutable std::mutex mutex_;
    QMap<Key, QByteArray> items_;
    QList<UnlockPrompt> prompts_;
    QSet<QString> failingKinds_;
};

} // namespace kest
