#include "platform/keychain_queue.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/secret_changes.h"
#include "protocol/pairing.h"
#include "server/server.h"

#include <QTimer>

namespace kest {
namespace {

// The stored code's key, derived on the keychain's thread; or the keychain's failure.
struct StoredKey {
    bool failed = false;
    std::optional<QByteArray> key;
};

} // namespace

void Server::loadStoredPairingKey()
{
    m_storedCodeAgain = new QTimer(this);
    m_storedCodeAgain->setSingleShot(true);
    connect(m_storedCodeAgain, &QTimer::timeout, this, [this] { readStoredPairingKey(UnlockPrompt::never); });
    if (m_platform.secretChanges)
        connect(m_platform.secretChanges.get(), &SecretChanges::changed, this, [this] {
            // Only while a failed read waits to be tried again.
            if (m_storedCodeAgain->isActive()) {
                m_storedCodeAgain->stop();
                readStoredPairingKey(UnlockPrompt::never);
            }
        });
    readStoredPairingKey(UnlockPrompt::allowed);
}

void Server::readStoredPairingKey(UnlockPrompt prompt)
{
    if (m_storedCodeReading)
        return;
    m_storedCodeReading = true;
    // Only read, here on the main thread: a code left by an older helper goes once a new one
    // is entered.
    std::optional<QString> left;
    const QVariant stored = preferences().value(QString::fromLatin1(prefkey::pairingCode));
    if (stored.typeId() == QMetaType::QString)
        left = stored.toString();
    const quint64 entries = m_pairingEntries;
    m_keychain->ask(
        this,
        [left, prompt](const Keychain &keychain) {
            const KeychainRead code
                = keychain.read(SecretKind::pairing, QString::fromLatin1(Keychain::pairingAccount), prompt);
            StoredKey stored{code.failed, std::nullopt};
            if (code.text)
                stored.key = Pairing::deriveKey(*code.text);
            else if (left)
                stored.key = Pairing::deriveKey(*left);
            return stored;
        },
        [this, entries](StoredKey stored) {
            m_storedCodeReading = false;
            storedPairingKeyRead(entries, stored.failed, std::move(stored.key));
        });
}

void Server::storedPairingKeyRead(quint64 entries, bool failed, std::optional<QByteArray> key)
{
    // A code entered meanwhile, or a key set directly, is newer than the stored one; the
    // preference's key, used while the keychain failed, is not.
    const bool keyIsOurs = !paired() || (m_keyWhileKeychainFails && pairingKey() == m_keyWhileKeychainFails);
    if (entries == m_pairingEntries && keyIsOurs) {
        if (failed)
            m_keyWhileKeychainFails = key;
        else
            m_keyWhileKeychainFails.reset();
        if (key && key != pairingKey()) {
            if (paired()) {
                rekeyLinks(std::move(key));
            } else {
                setPairingKey(std::move(key));
                if (browser())
                    reconcileLinks(browser()->results());
            }
        }
        // A keychain that failed (locked, or not yet started) may hold the code: it is read
        // again, without asking the user to unlock it again.
        if (failed)
            m_storedCodeAgain->start(m_linkTimings.storedCodeAgain);
    }
    if (!m_pairingLoaded) {
        m_pairingLoaded = true;
        emit pairingLoadedChanged();
    }
}

} // namespace kest
