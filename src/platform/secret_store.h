#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kest {

// Which secret: its kind ("pairing", "nas-password", "nas-token") and the account it
// belongs to. An empty kind names the item an older helper wrote for the account, which
// carries no kind at all; it is never an item that has one.
struct SecretId {
    QString kind;
    QString account;
};

// The user's secret store: one secret per kind and account, all under the one service the
// store was opened for. Each call names exactly one item: never all items of an account.
// Synchronous; callable from any thread.
class SecretStore {
public:
    struct Outcome {
        bool stored = false;
        int status = 0; // the store's own failure code; meaningful only when not stored
    };

    virtual ~SecretStore() = default;

    // The secret's bytes; none when there is no such secret or the store fails.
    virtual std::optional<QByteArray> read(const SecretId &item) = 0;
    // Replaces the item's secret in place: a failed write leaves the old one.
    virtual Outcome store(const SecretId &item, const QByteArray &secret) = 0;
    // Removes the item; removing a missing one is no failure.
    virtual void remove(const SecretId &item) = 0;
};

} // namespace kest
