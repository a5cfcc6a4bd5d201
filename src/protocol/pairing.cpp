#include "protocol/pairing.h"

#include "build_settings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace kest {

const QString &Pairing::alphabet()
{
    static const QString letters = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ23456789");
    return letters;
}

QString Pairing::normalize(QStringView text)
{
    // QString::toUpper applies the full, locale-independent case mapping.
    // QLocale::toUpper must not be used: under a Turkish locale "i" would become
    // a dotted capital I and then be dropped.
    const QString upper = text.toString().toUpper();
    const QString &letters = alphabet();
    QString code;
    code.reserve(upper.size());
    for (const QChar c : upper) {
        if (letters.contains(c))
            code.append(c);
    }
    return code;
}

QString Pairing::displayCode(QStringView text)
{
    const QString code = normalize(text).left(codeLength);
    if (code.size() < 5)
        return code;
    return code.left(4) + QLatin1Char('-') + code.mid(4);
}

std::optional<QByteArray> Pairing::deriveKey(QStringView code)
{
    return deriveKey(code, QByteArrayView(build::pairingSalt));
}

std::optional<QByteArray> Pairing::deriveKey(QStringView code, QByteArrayView salt)
{
    QByteArray password = normalize(code).toUtf8();
    QByteArray key(keyLength, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.data()),
                                     int(salt.size()), rounds, EVP_sha256(), keyLength,
                                     reinterpret_cast<unsigned char *>(key.data()));
    wipe(password);
    if (ok != 1) {
        wipe(key);
        return std::nullopt;
    }
    return key;
}

TlsParameters Pairing::tlsParameters(const QByteArray &key)
{
    TlsParameters parameters;
    parameters.key = key;
    return parameters;
}

void Pairing::wipe(QByteArray &key)
{
    // Writing through data() of a shared buffer would first copy it and wipe
    // only the copy; another holder's bytes are left to that holder.
    if (key.isDetached() && !key.isEmpty())
        OPENSSL_cleanse(key.data(), size_t(key.size()));
    key.clear();
}

} // namespace kest
