#pragma once

#include "protocol/model/extras_records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kest {

// The round-trip time in the first "time=… ms" of ping's output; none without one, or when
// the figure does not read as a finite number.
std::optional<double> parsePingTime(const QString &output);

// Applies one ping result at `now` to the outage history and the count of failures in a row:
// the second failure in a row opens an outage dated 10 s back; the first success after two or
// more closes the last outage when it is still open. Keeps the newest NetCheck::maxOutages.
// True when an outage was closed (the public address is then asked again).
bool recordPingResult(QList<NetCheck::Outage> &outages, int &fails, std::optional<double> milliseconds, Date now);

// The public address in an echo service's reply, when the HTTP status is 2xx and its UTF-8
// text, trimmed of white space and line ends, is an IPv4 or IPv6 address of 1 to 63
// characters with no scope ("%..."), written as QHostAddress writes it. An error page
// ("Not Found") is none.
std::optional<QString> publicAddressFrom(int httpStatus, const QByteArray &body);

} // namespace kest
