#pragma once

#include "platform/secret_store.h"

#include <chrono>

namespace kest {

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through
// libsecret: one generic item per kind and account, found by the attributes
// "service", "account" and "kind". An item without "kind" (an older helper's,
// or one written by secret-tool) is found only when asked for by an empty kind. Every call gives up after `limit`: a locked keyring may wait on an
// unlock prompt nobody answers, and a failure is better than a hung caller.
class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(QString service,
                            std::chrono::milliseconds limit = std::chrono::seconds(5));

    std::optional<QByteArray> read(const SecretId &item) override;
    Outcome store(const SecretId &item, const QByteArray &secret) override;
    void remove(const SecretId &item) override;

private:
    QByteArray service_;
    std::chrono::milliseconds limit_;
};

} // namespace kest
