/*
 * Turns a stored value into the type the caller asks for, or none. Text, bytes, maps and dates
 * must already have exactly that type, while numbers and flags go through two free functions that
 * also take their text form. The getters read through the virtual value(); the invalid QVariant of
 * an absent key matches no type and so gives none as well.
 */
#include "platform/preferences.h"

#include <cmath>
#include <limits>

namespace kest {

std::optional<qint64> preferenceInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong: {
        const qulonglong n = value.toULongLong();
        // Beyond the largest qint64 the cast below would give a negative number.
        if (n > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // A reloaded file gives 3.0 back as "3"; accept the same number before.
        const double d = value.toDouble();
        // 3.0 gives 3, while 3.5 gives none. 2^63 is the first positive double that no longer
        // fits, and casting it would be undefined; -2^63 is refused along with it.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 0x1p63)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        // Text that is no whole number, or is out of range, clears ok: "42" gives 42, "4.2" none.
        const qint64 n = value.toString().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    // Booleans end here too: true is not read as 1.
    default:
        return std::nullopt;
    }
}

std::optional<bool> preferenceBoolean(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // The match is exact, so "True" and "1" give none.
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

bool isPreferenceDomainName(const QString &name)
{
    // The leading dot rules out "." and "..", and a separator of either kind would make the name a
    // path.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.'))
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(u'\0'));
}

std::optional<QString> Preferences::text(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<bool> Preferences::boolean(const QString &key) const
{
    return preferenceBoolean(value(key));
}

std::optional<qint64> Preferences::integer(const QString &key) const
{
    return preferenceInteger(value(key));
}

std::optional<QByteArray> Preferences::bytes(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

std::optional<QVariantMap> Preferences::map(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return v.toMap();
}

std::optional<QDateTime> Preferences::dateTime(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return v.toDateTime();
}

} // namespace kest
