/*
 * Converts the usage log to and from its stored forms and picks the log to start with. Preference
 * maps and property-list dictionaries are parsed by separate helpers into the same Counts. Parsing
 * is all or nothing: one value that is not an integer rejects the whole log, not just its day.
 * loadUsage tries the preference first, then the former file, whose log it saves back through
 * saveUsage.
 */
#include "server/apps/usage_store.h"

#include "platform/preferences.h"
#include "platform/plist_tree.h"
#include "platform/preference_keys.h"

#include <QDir>
#include <QFile>
#include <QVariantHash>
#include <QVariantMap>

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kest {

namespace {

// A preferences file is small; anything bigger is not one.
constexpr qint64 maxPlistBytes = 16 * 1024 * 1024;

// A template because QVariantMap and QVariantHash are unrelated types that iterate alike;
// countsOfMap is one for the same reason.
template<class Map>
std::optional<UsageLog::Days> daysOfMap(const Map &map)
{
    UsageLog::Days days;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const std::optional<qint64> count = preferenceInteger(it.value());
        if (!count)
            return std::nullopt;
        days.insert(it.key(), *count);
    }
    return days;
}

std::optional<UsageLog::Days> daysOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return daysOfMap(value.toMap());
    if (value.typeId() == QMetaType::QVariantHash)
        return daysOfMap(value.toHash());
    return std::nullopt;
}

template<class Map>
std::optional<UsageLog::Counts> countsOfMap(const Map &map)
{
    UsageLog::Counts counts;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        std::optional<UsageLog::Days> days = daysOf(it.value());
        if (!days)
            return std::nullopt;
        counts.insert(it.key(), std::move(*days));
    }
    return counts;
}

std::optional<qint64> plistInteger(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_UINT: {
        uint64_t raw = 0;
        plist_get_uint_val(node, &raw);
        // Binary property lists keep 8-byte integers signed.
        qint64 value;
        // Copies the bits unchanged, so a raw value with all 64 bits set becomes -1 instead of a
        // huge count.
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        // Accepts whole numbers only: 3.0 gives 3, 3.5 gives none. The bound lies just under 2^63,
        // about 9.223e18, so the cast cannot overflow.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18)
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<UsageLog::Counts> countsOfPlist(plist_t usage)
{
    const std::optional<QList<PlistEntry>> apps = plistDictEntries(usage);
    if (!apps)
        return std::nullopt;
    UsageLog::Counts counts;
    for (const PlistEntry &app : *apps) {
        const std::optional<QList<PlistEntry>> days = plistDictEntries(app.value);
        if (!days)
            return std::nullopt;
        UsageLog::Days counted;
        for (const PlistEntry &day : *days) {
            const std::optional<qint64> count = plistInteger(day.value);
            if (!count)
                return std::nullopt;
            counted.insert(day.key, *count);
        }
        counts.insert(app.key, counted);
    }
    return counts;
}

} // namespace

UsagePreference UsagePreference::in(Preferences &preferences)
{
    // Both functions capture the store by reference and look the key up at each call, so a read
    // sees the store's current value.
    return {[&preferences] { return preferences.value(prefkey::usage); },
            [&preferences](const QVariant &value) { preferences.setValue(prefkey::usage, value); }};
}

QVariant usageToPreference(const UsageLog::Counts &counts)
{
    QVariantMap outer;
    for (auto app = counts.cbegin(); app != counts.cend(); ++app) {
        QVariantMap days;
        for (auto day = app->cbegin(); day != app->cend(); ++day)
            days.insert(day.key(), QVariant::fromValue<qlonglong>(day.value()));
        outer.insert(app.key(), days);
    }
    return outer;
}

// An absent preference is an invalid QVariant and gives none, while an empty map gives an empty
// log. loadUsage depends on that difference.
std::optional<UsageLog::Counts> usageFromPreference(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return countsOfMap(value.toMap());
    if (value.typeId() == QMetaType::QVariantHash)
        return countsOfMap(value.toHash());
    return std::nullopt;
}

QString formerPreferencesFile(const QString &home)
{
    return QDir(home).filePath(QStringLiteral(
        "Library/Containers/com.tarnex.morvanel.helper/Data/Library/Preferences/com.tarnex.morvanel.helper.plist"));
}

std::optional<UsageLog::Counts> readFormerUsage(const QString &plistFile)
{
    QFile file(plistFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxPlistBytes)
        return std::nullopt;
    // Asks for one byte past the limit so that data beyond the size reported above still shows:
    // 16,777,216 bytes pass, 16,777,217 are refused.
    const QByteArray data = file.read(maxPlistBytes + 1);
    if (data.size() > maxPlistBytes)
        return std::nullopt;
    return formerUsageFrom(data);
}

std::optional<UsageLog::Counts> formerUsageFrom(const QByteArray &plist)
{
    // The usage node belongs to this tree, so root must live until countsOfPlist has copied the
    // counts out.
    const PlistTree root = parsePlist(plist);
    plist_t usage = plistDictItem(root.get(), prefkey::usage);
    if (!usage)
        return std::nullopt;
    return countsOfPlist(usage);
}

UsageLog::Counts loadUsage(const UsagePreference &preference, const QString &formerFile)
{
    // A preference of the wrong shape is treated like a missing one, and is overwritten below if
    // the former file holds a log.
    if (preference.read)
        if (std::optional<UsageLog::Counts> stored = usageFromPreference(preference.read()))
            return *stored;
    UsageLog::Counts former = readFormerUsage(formerFile).value_or(UsageLog::Counts{});
    if (!former.isEmpty())
        saveUsage(preference, former);
    return former;
}

void saveUsage(const UsagePreference &preference, const UsageLog::Counts &counts)
{
    // Calling an empty std::function throws, so an adapter without a writer saves nothing.
    if (preference.write)
        preference.write(usageToPreference(counts));
}

} // namespace kest
