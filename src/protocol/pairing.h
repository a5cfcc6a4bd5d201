#pragma once

#include "protocol/tls_parameters.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace kest {

// The pairing code a tablet shows, and the link key and connection parameters
// derived from it. Stateless; callable from any thread.
class Pairing {
public:
    Pairing() = delete;

    static constexpr qsizetype codeLength = 8;
    static constexpr int keyLength = 32;
    static constexpr int rounds = 200000;

    // "ABCDEFGHJKMNPQRSTUVWXYZ23456789": no I, L, O, 0 or 1, which are easily
    // misread.
    static const QString &alphabet();

    // Upper-cases with full Unicode case mapping ("ß" becomes "SS") and keeps
    // only alphabet characters, in order. No length limit.
    static QString normalize(QStringView text);

    // The first 8 normalised characters, with a hyphen after the fourth once
    // there are five or more.
    static QString displayCode(QStringView text);

    // PBKDF2-HMAC-SHA256 of the normalised code with the built-in salt. No key
    // when the derivation fails.
    static std::optional<QByteArray> deriveKey(QStringView code);
    static std::optional<QByteArray> deriveKey(QStringView code, QByteArrayView salt);

    static TlsParameters tlsParameters(const QByteArray &key);

    // Overwrites a key that is being dropped, when this is its only copy, and
    // empties it.
    static void wipe(QByteArray &key);
};

} // namespace kest
