#pragma once

#include "platform/secret_store.h"

#include <QMap>

namespace kest {

// Secrets in memory. `failStores` makes every write fail with `failStatus`,
// leaving the old secret, as the real store does.
class FakeSecretStore final : public SecretStore {
public:
    std::optional<QByteArray> read(const QString &account) override
    {
        const auto found = secrets.constFind(account);
        if (found == secrets.cend())
            return std::nullopt;
        return *found;
    }
    Outcome store(const QString &account, const QByteArray &secret) override
    {
        if (failStores)
            return {false, failStatus};
        secrets.insert(account, secret);
        return {true, 0};
    }
    void remove(const QString &account) override { secrets.remove(account); }

    QMap<QString, QByteArray> secrets;
    bool failStores = false;
    int failStatus = -1;
};

} // namespace kest
