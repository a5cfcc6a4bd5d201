#pragma once

#include "protocol/model/extras_records.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

// The outage history kept in the preference "outages": a data value holding the UTF-8 JSON
// text of an array of outages (oldest first, at most NetCheck::maxOutages). These functions
// only convert; the extras source reads and writes the preference.

namespace kest {

inline constexpr char outagesPreferenceKey[] = "outages";

// The JSON bytes of the newest NetCheck::maxOutages outages, or empty bytes when one holds a
// date that is not a finite number (the caller then removes the preference).
QByteArray encodeOutages(const QList<NetCheck::Outage> &outages);

// The stored list, newest NetCheck::maxOutages kept. Only a byte value is read: a missing
// value, a text value, or bytes that are not a JSON array of outages give an empty list.
QList<NetCheck::Outage> decodeOutages(const QVariant &storedValue);

} // namespace kest
