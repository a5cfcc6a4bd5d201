#pragma once

#include "protocol/model/extras_records.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace kest {

// Seconds in front per day key ("yyyy-MM-dd") and application identifier.
using AppTimeTable = QMap<QString, QMap<QString, double>>;

// The seconds one tick credits to the application in front.
inline constexpr double appTimeTickSeconds = 5;
// From this many seconds without input on, the user counts as away and nothing is credited.
inline constexpr double appTimeIdleSeconds = 120;
inline constexpr qsizetype appTimeDays = 2;
inline constexpr qsizetype appTimeShown = 8;

// Credits one tick to the application on that day and keeps the latest appTimeDays days.
void creditAppTime(AppTimeTable &table, const QString &dayKey, const QString &bundleID);

// The stored preference value, read strictly: a map of maps of numbers. Anything else,
// anywhere in it (text for a number, a day that is not a map), gives an empty table.
AppTimeTable appTimeFromPreference(const QVariant &stored);
QVariant appTimeToPreference(const AppTimeTable &table);

// The day's entries as records, most seconds first, at most appTimeShown. nameOf gives the
// name shown for an identifier.
QList<AppTime> appTimesOfDay(const AppTimeTable &table, const QString &dayKey,
                             const std::function<QString(const QString &bundleID)> &nameOf);

} // namespace kest
