/*
 * Converts between browser values, the raw names that identify them and their bundle identifiers,
 * and asks the launcher which of them are installed. Parsing compares against rawValue() itself,
 * so each name is written in one place only.
 */
#include "sources/bookmarks/browser.h"

#include "platform/application_launcher.h"

namespace kest {

std::optional<Browser> Browser::fromRawValue(QStringView raw)
{
    for (Browser b : allCases())
        if (raw == b.rawValue())
            return b;
    return std::nullopt;
}

QString Browser::rawValue() const
{
    // Anything that is not safari counts as chrome, here and in bundleIdentifier(); a third enum
    // value would need its own branch in both.
    return value_ == safari ? QStringLiteral("safari") : QStringLiteral("chrome");
}

QString Browser::bundleIdentifier() const
{
    return value_ == safari ? QStringLiteral("com.apple.Safari") : QStringLiteral("com.google.Chrome");
}

bool Browser::isInstalled(const ApplicationLauncher &apps) const
{
    return apps.isInstalled(bundleIdentifier());
}

QList<Browser> Browser::installed(const ApplicationLauncher &apps)
{
    QList<Browser> found;
    for (Browser b : allCases())
        if (b.isInstalled(apps))
            found.append(b);
    return found;
}

} // namespace kest
