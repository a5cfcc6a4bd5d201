/*
 * Sorts short lists with the collator made for several locales and expects the same order from
 * each.
 */
#include "platform/natural_collator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace kest {
namespace {

QStringList sorted(QStringList names, const QCollator &collator)
{
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

// Runs under the process's own locale too, which is C when CI sets no LANG.
TEST(NaturalCollator, NumbersByValueAndCaseIgnoredUnderEveryLocale)
{
    for (const QLocale &locale : {QLocale(), QLocale::system(), QLocale::c(), QLocale(QLocale::Korean),
                                  QLocale(QLocale::English)}) {
        const QCollator collator = naturalCollator(locale);
        // Compared character by character, "App 10" would come before "app 2": the capital sorts
        // first, and so does the digit 1. The expected order needs both the number's value and the
        // ignored case.
        EXPECT_EQ(sorted({"App 10", "app 2", "App 1"}, collator), QStringList({"App 1", "app 2", "App 10"}))
            << locale.name().toStdString();
        EXPECT_EQ(sorted({"볼륨 10", "볼륨 2"}, collator), QStringList({"볼륨 2", "볼륨 10"}))
            << locale.name().toStdString();
    }
}

} // namespace
} // namespace kest
