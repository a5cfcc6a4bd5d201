/*
 * Parses the text of a bookmark file into paths with a last-use date, and narrows such a list to
 * one folder and period. The two public functions share no state: readRecentXbel() keeps entries
 * that have no date, and selectRecent() drops them.
 */
#include "platform/linux/recent_xbel.h"

#include <QDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

namespace kest {

namespace {

std::optional<Date> xbelDate(QStringView text)
{
    // An absent attribute arrives as empty text and gives no date.
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    return Date::fromDateTime(moment);
}

std::optional<Date> later(std::optional<Date> a, std::optional<Date> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return a->seconds >= b->seconds ? a : b;
}

} // namespace

QList<RecentResult> readRecentXbel(const QByteArray &xbel)
{
    QList<RecentResult> entries;
    QXmlStreamReader reader(xbel);
    while (reader.readNextStartElement()) {
        if (reader.name() == u"xbel")
            continue; // descend into the root
        if (reader.name() != u"bookmark") {
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        const QUrl address(attributes.value(QLatin1String("href")).toString(), QUrl::StrictMode);
        if (address.isValid() && address.isLocalFile()) {
            const QString path = address.toLocalFile();
            if (!path.isEmpty())
                entries.append(RecentResult{
                    path, later(xbelDate(attributes.value(QLatin1String("modified"))), xbelDate(attributes.value(QLatin1String("visited"))))});
        }
        // Moves past the bookmark's children to its end tag, so that the next search finds the
        // following bookmark instead of descending into this one.
        reader.skipCurrentElement();
    }
    return entries;
}

QList<RecentResult> selectRecent(QList<RecentResult> entries, const QString &home, Date since)
{
    // The closing slash keeps out folders that merely begin alike: /home/ab/x does not start with
    // /home/a/.
    const QString prefix = QDir::cleanPath(home) + u'/';
    entries.removeIf([&](const RecentResult &entry) {
        return !entry.path.startsWith(prefix) || !entry.lastUsed || entry.lastUsed->seconds < since.seconds;
    });
    // Relies on the filter above: the comparison dereferences lastUsed, which undated entries
    // lack.
    std::stable_sort(entries.begin(), entries.end(), [](const RecentResult &a, const RecentResult &b) {
        return a.lastUsed->seconds > b.lastUsed->seconds;
    });
    return entries;
}

} // namespace kest
