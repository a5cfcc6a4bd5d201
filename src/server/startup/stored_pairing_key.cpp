#include "platform/keychain_queue.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "protocol/pairing.h"
#include "server/server.h"

namespace kest {

void Server::loadStoredPairingKey()
{
    // Only read, here on the main thread: a code left by an older helper goes once a new one
    // is entered.
    std::optional<QString> left;
    const QVariant stored = preferences().value(QString::fromLatin1(prefkey::pairingCode));
    if (stored.typeId() == QMetaType::QString)
        left = stored.toString();
    const quint64 entries = m_pairingEntries;
    m_keychain->ask(
        this,
        [left](const Keychain &keychain) -> std::optional<QByteArray> {
            // A keychain that cannot be read counts as one without the code.
            const std::optional<QString> code
                = keychain.read(SecretKind::pairing, QString::fromLatin1(Keychain::pairingAccount));
            if (code)
                return Pairing::deriveKey(*code);
            if (left)
                return Pairing::deriveKey(*left);
            return std::nullopt;
        },
        [this, entries](std::optional<QByteArray> key) {
            // A code entered meanwhile, or a key set directly, is newer than the stored one.
            if (entries == m_pairingEntries && !paired() && key) {
                setPairingKey(std::move(key));
                if (browser())
                    reconcileLinks(browser()->results());
            }
            m_pairingLoaded = true;
            emit pairingLoadedChanged();
        });
}

} // namespace kest
