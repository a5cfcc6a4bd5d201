#pragma once

#include <QByteArray>
#include <QString>

class QSslConfiguration;

namespace kest {

// What one connection attempt to a tablet needs: the pre-shared key and its
// identity, the one cipher suite offered, and the socket's no-delay option.
struct TlsParameters {
    QByteArray identity = "plorvane";
    QByteArray key;
    QString cipher = "PSK-AES128-GCM-SHA256";
    bool noDelay = true;
};

// Puts the TLS part of `parameters` into `configuration`: TLS 1.2 only, the one
// cipher suite, no certificate checks. Returns false, leaving `configuration`
// untouched, when this TLS library does not know the suite: an empty cipher list
// would fall back to the library's defaults, certificate suites among them.
// The key and identity are handed over in the socket's pre-shared-key callback,
// and no-delay is a socket option; both are the link's job.
[[nodiscard]] bool applyTlsParameters(const TlsParameters &parameters,
                                      QSslConfiguration &configuration);

} // namespace kest
