#include "server/server.h"

#include "nas/nas_source.h"
#include "sources/extras/extras_source.h"
#include "sources/media/now_playing_source.h"

namespace kest {

// The last `want` of any tablet replaces the one set; dropped links leave it as it is.
void Server::setWanted(QSet<QString> keys)
{
    const QString nasKey = QStringLiteral("nas");
    const bool nasAdded = keys.contains(nasKey) && !m_wanted.contains(nasKey);
    assign(m_wanted, keys, &Server::wantedChanged);

    const QSet<QString> old = extrasSource().wanted;
    extrasSource().wanted = keys;
    extrasSource().wantedChanged(old);
    nowPlaying().setWanted(keys);
    if (nasAdded)
        nas().start();
    // Only the utilisation poll follows the set; the NAS refresh runs regardless.
    nas().setMonitoring(keys.contains(nasKey));
}

} // namespace kest
