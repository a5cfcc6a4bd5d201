#pragma once

#include "server/apps/usage_log.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace kest {

class Preferences;

// Where the log lives: the preference "usage", reached through two small functions so that
// any store (or a test's map) can back it.
struct UsagePreference {
    std::function<QVariant()> read;               // an invalid QVariant when absent
    std::function<void(const QVariant &)> write;

    // The "usage" key of a preferences store, which must outlive the adapter.
    static UsagePreference in(Preferences &preferences);
};

// The preference form of a log: a map of maps of integers.
QVariant usageToPreference(const UsageLog::Counts &counts);

// The log a preference value holds, or none when the value is not a map whose every value is
// a map of integers. Numeric text counts as an integer (INI files keep numbers as text).
std::optional<UsageLog::Counts> usageFromPreference(const QVariant &value);

// The former build's preferences file, under home.
QString formerPreferencesFile(const QString &home);

// The log under "usage" in a property-list file, or none when the file is missing, unreadable
// or holds anything else there.
std::optional<UsageLog::Counts> readFormerUsage(const QString &plistFile);
// The same from the file's bytes.
std::optional<UsageLog::Counts> formerUsageFrom(const QByteArray &plist);

// The log to start with: the preference when it holds one (even an empty one); otherwise the
// former file's log, copied into the preference when it is not empty so the file is read once.
UsageLog::Counts loadUsage(const UsagePreference &preference, const QString &formerFile);

// Writes the log to the preference.
void saveUsage(const UsagePreference &preference, const UsageLog::Counts &counts);

} // namespace kest
