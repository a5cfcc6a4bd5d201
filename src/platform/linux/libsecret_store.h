#pragma once

#include "platform/secret_store.h"

#include <chrono>

namespace kest {

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through
// libsecret: one generic item per account, found by the attributes "service"
// and "account", so items written by other clients such as secret-tool are
// found too. Every call gives up after `limit`: a locked keyring may wait on an
// unlock prompt nobody answers, and a failure is better than a hung caller.
class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(QString service,
                            std::chrono::milliseconds limit = std::chrono::seconds(5));

    std::optional<QByteArray> read(const QString &account) override;
    Outcome store(const QString &account, const QByteArray &secret) override;
    void remove(const QString &account) override;

private:
    QByteArray service_;
    std::chrono::milliseconds limit_;
};

} // namespace kest
