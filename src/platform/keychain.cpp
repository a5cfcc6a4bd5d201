#include "platform/keychain.h"

#include "platform/secret_store.h"
#include "platform/system_log.h"

#include <QStringDecoder>

namespace kest {

Keychain::Keychain(SecretStore &store, SystemLog &log)
    : store_(store)
    , log_(log)
{
}

std::optional<QString> Keychain::read(const QString &account) const
{
    const std::optional<QByteArray> bytes = store_.read(account);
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

void Keychain::save(const QString &account, const QString &value) const
{
    const SecretStore::Outcome outcome = store_.store(account, value.toUtf8());
    if (!outcome.stored)
        log_.write(QStringLiteral("Ormelin: 키체인 저장 실패 ") + QString::number(outcome.status));
}

void Keychain::remove(const QString &account) const
{
    store_.remove(account);
}

} // namespace kest
