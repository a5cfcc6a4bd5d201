#include "server/server.h"

#include "platform/keychain_queue.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/service_discovery.h"
#include "protocol/pairing.h"
#include "server/links/link_retries.h"

#include <QTimer>

namespace kest {

void Server::setPairingCode(const QString &text)
{
    const QString code = Pairing::normalize(text);
    if (code.size() != Pairing::codeLength)
        return;

    // Saved and read back, then derived, on the keychain's thread: a keyring may wait on an
    // unlock prompt, and the derivation takes some 60 ms. When the keychain refuses the code,
    // the read-back shows it and the code is stored nowhere: it works until the helper quits
    // (the keychain logs the refusal, without the code).
    const quint64 entry = ++m_pairingEntries;
    // The stored code, if the keychain failed to give it, is no longer wanted.
    m_storedCodeAgain->stop();
    const QString account = QString::fromLatin1(Keychain::pairingAccount);
    m_keychain->post([code, account](const Keychain &keychain) { keychain.save(SecretKind::pairing, account, code); });
    m_keychain->ask(
        this,
        [code, account](const Keychain &keychain) {
            keychain.read(SecretKind::pairing, account);
            return Pairing::deriveKey(code);
        },
        [this, entry](std::optional<QByteArray> key) {
            // Codes typed in quick succession: only the last one entered is applied.
            if (entry == m_pairingEntries)
                applyPairingKey(std::move(key));
        });
}

void Server::applyPairingKey(std::optional<QByteArray> key)
{
    // A code left in the preferences by an older helper is never used again.
    preferences().remove(QString::fromLatin1(prefkey::pairingCode));
    rekeyLinks(std::move(key));
}

void Server::rekeyLinks(std::optional<QByteArray> key)
{
    setPairingKey(std::move(key));
    setPairFailed(false);
    const QList<Endpoint> linked = links().keys();
    for (const Endpoint &endpoint : linked)
        dropLink(endpoint);
    setClients(0);
    m_linkRetries->clear();
    if (browser())
        reconcileLinks(browser()->results());
}

} // namespace kest
