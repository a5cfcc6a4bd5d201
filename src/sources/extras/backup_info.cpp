#include "sources/extras/backup_info.h"

#include "platform/plist_tree.h"
#include "sources/extras/number_text.h"

#include <plist/plist.h>

#include <cmath>

namespace kest {

namespace {

constexpr double defaultInterval = 3600;

plist_t item(plist_t dict, const char *key, plist_type type)
{
    plist_t node = plistDictItem(dict, key);
    return node && plist_get_node_type(node) == type ? node : nullptr;
}

std::optional<double> number(plist_t node)
{
    if (!node)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_UINT: {
        // Negative integers are kept as their two's complement.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return double(qint64(value));
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> numberOrText(plist_t node)
{
    if (const std::optional<QString> text = plistText(node))
        return parseDecimal(*text);
    return number(node);
}

std::optional<Date> latestSnapshot(plist_t preferences)
{
    std::optional<Date> latest;
    plist_t destinations = item(preferences, "Destinations", PLIST_ARRAY);
    const uint32_t count = destinations ? plist_array_get_size(destinations) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        plist_t dates = item(plist_array_get_item(destinations, i), "SnapshotDates", PLIST_ARRAY);
        const uint32_t dateCount = dates ? plist_array_get_size(dates) : 0;
        for (uint32_t j = 0; j < dateCount; ++j) {
            plist_t node = plist_array_get_item(dates, j);
            if (plist_get_node_type(node) != PLIST_DATE)
                continue;
            // Seconds since 2001-01-01, as the tablet counts them.
            int32_t seconds = 0;
            int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            const Date date{double(seconds) + double(micros) / 1e6};
            if (!latest || date.seconds > latest->seconds)
                latest = date;
        }
    }
    return latest;
}

} // namespace

BackupInfo parseBackupInfo(const std::optional<QByteArray> &preferences, const QByteArray &status)
{
    BackupInfo info;
    info.interval = defaultInterval;
    if (preferences) {
        const PlistTree root = parsePlist(*preferences);
        if (plist_t flag = item(root.get(), "AutoBackup", PLIST_BOOLEAN)) {
            uint8_t on = 0;
            plist_get_bool_val(flag, &on);
            info.auto_ = on != 0;
        }
        const std::optional<double> interval = number(plistDictItem(root.get(), "AutoBackupInterval"));
        if (interval && std::isfinite(*interval))
            info.interval = *interval;
        info.last = latestSnapshot(root.get());
    }

    const PlistTree state = parsePlist(status);
    if (plist_t running = item(state.get(), "Running", PLIST_UINT)) {
        uint64_t value = 0;
        plist_get_uint_val(running, &value);
        info.running = value == 1;
    }
    const std::optional<double> percent =
        numberOrText(plistDictItem(item(state.get(), "Progress", PLIST_DICT), "Percent"));
    if (percent && std::isfinite(*percent) && *percent >= 0)
        info.progress = *percent;
    return info;
}

} // namespace kest
