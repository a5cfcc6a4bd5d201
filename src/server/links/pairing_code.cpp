#include "server/server.h"

#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/service_discovery.h"
#include "protocol/pairing.h"
#include "platform/keychain.h"
#include "server/links/link_retries.h"

namespace kest {

void Server::setPairingCode(const QString &text)
{
    const QString code = Pairing::normalize(text);
    if (code.size() != Pairing::codeLength)
        return;

    // Saved and read back. When the keychain refuses the code, the read-back shows it and
    // the code is stored nowhere: it works until the helper quits (the keychain logs the
    // refusal, without the code).
    const Keychain keychain(*m_platform.secrets, *m_platform.log);
    keychain.save(QString::fromLatin1(Keychain::pairingAccount), code);
    keychain.read(QString::fromLatin1(Keychain::pairingAccount));
    // A code left in the preferences by an older helper is never used again.
    preferences().remove(QString::fromLatin1(prefkey::pairingCode));

    setPairingKey(Pairing::deriveKey(code));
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
