#pragma once

#include "platform/secret_store.h"

#include <chrono>
#include <memory>

namespace kest {

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through
// libsecret: one generic item per kind and account, found by the attributes
// "service", "account" and "kind". An item without "kind" (an older helper's,
// or one written by secret-tool) is found only when asked for by an empty kind. An item found
// but still locked is a failed read, not a missing one. Every call gives up after `limit`: a locked keyring may wait on an
// unlock prompt nobody answers, and a failure is better than a hung caller.
class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(QString service,
                            std::chrono::milliseconds limit = std::chrono::seconds(5));
    ~LibsecretStore() override;

    SecretRead read(const SecretId &item, UnlockPrompt prompt) override;
    Outcome store(const SecretId &item, const QByteArray &secret) override;
    void remove(const SecretId &item) override;
    void setCallsCancelled(std::thread::id caller, bool cancelled) override;

    struct Calls;

private:
    QByteArray service_;
    std::chrono::milliseconds limit_;
    std::unique_ptr<Calls> calls_;
};

} // namespace kest
