#include "platform/keychain.h"

#include "platform/secret_store.h"
#include "platform/system_log.h"

#include <QStringDecoder>

namespace kest {

QString Keychain::kindName(SecretKind kind)
{
    switch (kind) {
    case SecretKind::pairing:
        return QStringLiteral("pairing");
    case SecretKind::nasPassword:
        return QStringLiteral("nas-password");
    case SecretKind::nasToken:
        break;
    }
    return QStringLiteral("nas-token");
}

QString Keychain::tokenAccount(const QString &user)
{
    return QStringLiteral("did-") + user;
}

Keychain::Keychain(SecretStore &store, SystemLog &log)
    : store_(store)
    , log_(log)
{
}

std::optional<QString> Keychain::read(SecretKind kind, const QString &account) const
{
    std::optional<QByteArray> bytes = store_.read({kindName(kind), account});
    if (!bytes) {
        // Written by an older helper, which gave its items no kind: taken over as this
        // kind, and only once the item of the kind holds it is the old one removed.
        const SecretId older{QString(), account};
        bytes = store_.read(older);
        if (bytes && write(kind, account, *bytes))
            store_.remove(older);
    }
    if (!bytes)
        return std::nullopt;
    // A leading byte-order mark is part of the value, not a marker to strip.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

void Keychain::save(SecretKind kind, const QString &account, const QString &value) const
{
    write(kind, account, value.toUtf8());
}

void Keychain::remove(SecretKind kind, const QString &account) const
{
    store_.remove({kindName(kind), account});
}

bool Keychain::write(SecretKind kind, const QString &account, const QByteArray &bytes) const
{
    const SecretStore::Outcome outcome = store_.store({kindName(kind), account}, bytes);
    if (!outcome.stored)
        log_.write(QStringLiteral("Ormelin: 키체인 저장 실패 ") + QString::number(outcome.status));
    return outcome.stored;
}

} // namespace kest
