#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kest {

// The user's secret store: one secret per account name, all under the one
// service the store was opened for. Synchronous; callable from any thread.
class SecretStore {
public:
    struct Outcome {
        bool stored = false;
        int status = 0; // the store's own failure code; meaningful only when not stored
    };

    virtual ~SecretStore() = default;

    // The secret's bytes; none when there is no such secret or the store fails.
    virtual std::optional<QByteArray> read(const QString &account) = 0;
    // Replaces the account's secret in place: a failed write leaves the old one.
    virtual Outcome store(const QString &account, const QByteArray &secret) = 0;
    // Removes the account's secret; removing a missing one is no failure.
    virtual void remove(const QString &account) = 0;
};

} // namespace kest
