#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "protocol/pairing.h"
#include "platform/keychain.h"
#include "server/server.h"

namespace kest {

std::optional<QByteArray> Server::storedPairingKey(const ServerPlatform &platform)
{
    // A keychain that cannot be read counts as one without the code.
    std::optional<QString> code;
    if (platform.secrets && platform.log)
        code = Keychain(*platform.secrets, *platform.log).read(QString::fromLatin1(Keychain::pairingAccount));
    if (!code && platform.preferences) {
        // Only read: a code left here by an older helper goes once a new one is entered.
        const QVariant stored = platform.preferences->value(QString::fromLatin1(prefkey::pairingCode));
        if (stored.typeId() == QMetaType::QString)
            code = stored.toString();
    }
    if (!code)
        return std::nullopt;
    return Pairing::deriveKey(*code);
}

} // namespace kest
