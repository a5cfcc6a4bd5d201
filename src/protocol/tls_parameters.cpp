#include "protocol/tls_parameters.h"

#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

namespace kest {

bool applyTlsParameters(const TlsParameters &parameters, QSslConfiguration &configuration)
{
    const QSslCipher cipher(parameters.cipher);
    if (cipher.isNull())
        return false;

    // Exactly TLS 1.2: "1.2 or later" would also offer the TLS 1.3 suites,
    // which the library always lists and the tablet does not speak.
    configuration.setProtocol(QSsl::TlsV1_2);
    configuration.setCiphers({cipher});
    // No certificate is ever exchanged: both ends prove themselves with the
    // shared key. Skipping peer verification is safe only while the cipher list
    // above holds nothing but a pre-shared-key suite; were a certificate suite
    // ever added, any server could complete the handshake unchecked. Keep these
    // two settings together.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return true;
}

} // namespace kest
