#include "sources/extras/net_check.h"

#include "sources/extras/number_text.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace kest {

namespace {

// An outage is dated from the ping before the one that failed a second time.
constexpr double outageLeadSeconds = 10;
constexpr qsizetype maxAddressLength = 63;

} // namespace

std::optional<double> parsePingTime(const QString &output)
{
    static const QRegularExpression pattern(QStringLiteral("time=([0-9.]+) ms"));
    const QRegularExpressionMatch match = pattern.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    const QString whole = match.captured(0);
    const std::optional<double> milliseconds = parseDecimal(QStringView(whole).mid(5, whole.size() - 8));
    // A run of digits too long for a double reads as infinity, which no tablet could be sent.
    if (!milliseconds || !std::isfinite(*milliseconds))
        return std::nullopt;
    return milliseconds;
}

bool recordPingResult(QList<NetCheck::Outage> &outages, int &fails, std::optional<double> milliseconds, Date now)
{
    bool closed = false;
    if (!milliseconds) {
        ++fails;
        if (fails == 2)
            outages.append(NetCheck::Outage{Date{now.seconds - outageLeadSeconds}, std::nullopt});
    } else {
        if (fails >= 2 && !outages.isEmpty() && !outages.last().end) {
            outages.last().end = now;
            closed = true;
        }
        fails = 0;
    }
    if (outages.size() > NetCheck::maxOutages)
        outages.remove(0, outages.size() - NetCheck::maxOutages);
    return closed;
}

std::optional<QString> publicAddressFrom(int httpStatus, const QByteArray &body)
{
    if (httpStatus < 200 || httpStatus > 299)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(decoder.decode(body)).trimmed();
    if (decoder.hasError() || text.isEmpty() || text.size() > maxAddressLength)
        return std::nullopt;
    // A public address has no scope, and Qt takes any text after a '%' as one.
    QHostAddress address;
    if (text.contains(u'%') || !address.setAddress(text))
        return std::nullopt;
    // Qt also reads the old short forms ("203.0.113" as 203.0.0.113, "0x7f.1"); an address
    // is written as four decimal parts, and a shorter text is rather one cut off.
    if (address.protocol() == QAbstractSocket::IPv4Protocol && address.toString() != text)
        return std::nullopt;
    // Written the one way Qt writes it, whatever the echo's spelling.
    return address.toString();
}

} // namespace kest
