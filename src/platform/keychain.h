#pragma once

#include <QString>

#include <optional>

namespace kest {

class SecretStore;
class SystemLog;

// The helper's secrets: the pairing code (account "pairing"), the NAS password
// (account: the NAS user name) and the NAS's two-step device token (account:
// "did-" and the user name), all as UTF-8 text under one service.
// Synchronous, keeps no state of its own; callable from any thread.
class Keychain {
public:
    static constexpr char service[] = "com.tarnex.morvanel.nas";
    static constexpr char pairingAccount[] = "pairing";

    // `store` must be opened for `service`.
    Keychain(SecretStore &store, SystemLog &log);

    // None when the account holds nothing, the store fails, or the bytes are
    // not valid UTF-8.
    std::optional<QString> read(const QString &account) const;
    // A failed write is logged, without the value, and otherwise silent: a
    // caller that must know reads the value back.
    void save(const QString &account, const QString &value) const;
    void remove(const QString &account) const;

private:
    SecretStore &store_;
    SystemLog &log_;
};

} // namespace kest
