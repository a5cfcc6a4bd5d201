#include "sources/extras/app_time.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace kest {

namespace {

std::optional<double> strictNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // A figure that is not finite could never be written to a tablet.
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

void creditAppTime(AppTimeTable &table, const QString &dayKey, const QString &bundleID)
{
    table[dayKey][bundleID] += appTimeTickSeconds;
    // Day keys sort as text in date order: the first ones are the oldest.
    while (table.size() > appTimeDays)
        table.erase(table.begin());
}

AppTimeTable appTimeFromPreference(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    AppTimeTable table;
    const QVariantMap days = stored.toMap();
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        if (day.value().typeId() != QMetaType::QVariantMap)
            return {};
        QMap<QString, double> &apps = table[day.key()];
        const QVariantMap seconds = day.value().toMap();
        for (auto app = seconds.cbegin(); app != seconds.cend(); ++app) {
            const std::optional<double> value = strictNumber(app.value());
            if (!value)
                return {};
            apps.insert(app.key(), *value);
        }
    }
    return table;
}

QVariant appTimeToPreference(const AppTimeTable &table)
{
    QVariantMap days;
    for (auto day = table.cbegin(); day != table.cend(); ++day) {
        QVariantMap apps;
        for (auto app = day.value().cbegin(); app != day.value().cend(); ++app)
            apps.insert(app.key(), app.value());
        days.insert(day.key(), apps);
    }
    return days;
}

QList<AppTime> appTimesOfDay(const AppTimeTable &table, const QString &dayKey,
                             const std::function<QString(const QString &bundleID)> &nameOf)
{
    QList<AppTime> times;
    const QMap<QString, double> day = table.value(dayKey);
    for (auto app = day.cbegin(); app != day.cend(); ++app)
        times.append(AppTime{app.key(), nameOf(app.key()), app.value()});
    std::stable_sort(times.begin(), times.end(),
                     [](const AppTime &a, const AppTime &b) { return a.seconds > b.seconds; });
    if (times.size() > appTimeShown)
        times.resize(appTimeShown);
    return times;
}

} // namespace kest
