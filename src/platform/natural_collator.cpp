/*
 * Builds a new collator per call; a C locale, recognised by language or by name, becomes US
 * English first.
 */
#include "platform/natural_collator.h"

namespace kest {

QCollator naturalCollator(const QLocale &locale)
{
    const bool plainC = locale.language() == QLocale::C || locale.name() == QLatin1String("C");
    QCollator collator(plainC ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

} // namespace kest
