#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <thread>

namespace kest {

// Which secret: its kind ("pairing", "nas-password", "nas-token") and the account it
// belongs to. An empty kind names the item an older helper wrote for the account, which
// carries no kind at all; it is never an item that has one.
struct SecretId {
    QString kind;
    QString account;
};

// What a read gave. A failed read (a keyring that is locked, not yet started or too slow)
// says nothing about what is stored: it is never taken for a missing secret.
struct SecretRead {
    std::optional<QByteArray> secret; // none when there is no such secret, or on a failure
    bool failed = false;
};

// Whether a read that meets a locked keyring may ask the user to unlock it (the desktop
// shows a prompt). Reads that repeat on their own never do, or the prompt would return.
enum class UnlockPrompt { allowed, never };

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

    // The secret's bytes, none when there is no such secret; or a failure.
    virtual SecretRead read(const SecretId &item, UnlockPrompt prompt) = 0;
    // Replaces the item's secret in place: a failed write leaves the old one.
    virtual Outcome store(const SecretId &item, const QByteArray &secret) = 0;
    // Removes the item; removing a missing one is no failure.
    virtual void remove(const SecretId &item) = 0;
    // While set, the calls the thread `caller` makes fail at once, the one it is making now
    // included: for a helper that ends and will not wait for the keyring.
    virtual void setCallsCancelled(std::thread::id caller, bool cancelled)
    {
        (void)caller;
        (void)cancelled;
    }
};

} // namespace kest
