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

KeychainRead Keychain::read(SecretKind kind, const QString &account, UnlockPrompt prompt) const
{
    SecretRead found = store_.read({kindName(kind), account}, prompt);
    if (!found.secret && !found.failed) {
        // Written by an older helper, which gave its items no kind: taken over as this
        // kind, and only once the item of the kind holds it is the old one removed. Never
        // after a failed read: a keyring that failed once may answer the next call, and the
        // older value would then replace the current one.
        const SecretId older{QString(), account};
        found = store_.read(older, prompt);
        if (found.secret && write(kind, account, *found.secret))
            store_.remove(older);
    }
    if (found.failed)
        return {std::nullopt, true};
    if (!found.secret)
        return {};
    // A leading byte-order mark is part of the value, not a marker to strip.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(*found.secret);
    if (utf8.hasError())
        return {};
    return {std::move(text), false};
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
