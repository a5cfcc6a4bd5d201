#pragma once

#include "platform/secret_store.h"

#include <QString>

#include <optional>

namespace kest {

class SystemLog;

// The kinds of the helper's secrets. Each item carries its kind beside its account, so a
// NAS user named "pairing" or "did-bob" is not mistaken for the pairing code or for bob's
// device token.
enum class SecretKind {
    pairing,     // the pairing code (account "pairing")
    nasPassword, // the NAS password (account: the NAS user name)
    nasToken,    // the NAS's two-step device token (account: "did-" and the user name)
};

// What a keychain read gave: the text, none when nothing is stored, or a failure (a keyring
// locked, not yet started or too slow), which says nothing about what is stored.
struct KeychainRead {
    std::optional<QString> text;
    bool failed = false;
};

// The helper's secrets as UTF-8 text under one service. Synchronous, keeps no state of its
// own; callable from any thread, though the helper calls it only off the main thread (see
// KeychainQueue), since a keyring may wait on an unlock prompt.
class Keychain {
public:
    static constexpr char service[] = "com.tarnex.morvanel.nas";
    static constexpr char pairingAccount[] = "pairing";

    // The kind's attribute value: "pairing", "nas-password", "nas-token".
    static QString kindName(SecretKind kind);
    // The account of a NAS user's device token.
    static QString tokenAccount(const QString &user);

    // `store` must be opened for `service`.
    Keychain(SecretStore &store, SystemLog &log);

    // No text when the item holds nothing or its bytes are not valid UTF-8. An item an
    // older helper wrote for the account (without a kind) is read only when the store
    // answers that there is none of the kind, and written again with its kind; after a
    // failed read nothing is written.
    KeychainRead read(SecretKind kind, const QString &account,
                      UnlockPrompt prompt = UnlockPrompt::allowed) const;
    // A failed write is logged, without the value, and otherwise silent: a caller that
    // must know reads the value back.
    void save(SecretKind kind, const QString &account, const QString &value) const;
    // Removes the item of this kind only.
    void remove(SecretKind kind, const QString &account) const;

private:
    bool write(SecretKind kind, const QString &account, const QByteArray &bytes) const;

    SecretStore &store_;
    SystemLog &log_;
};

} // namespace kest
