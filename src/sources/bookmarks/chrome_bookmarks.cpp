/*
 * Finds the Chrome profile to read and turns the JSON of its bookmarks file into a tree of
 * bookmarks. Lookups go through small typed helpers that give none for a missing key or a wrong
 * type, so a malformed file ends in an empty result and not in an error. The bar's children are
 * walked by two functions that call each other, one for a list and one for a node, and a single
 * favicon map is passed down the whole tree.
 */
#include "sources/bookmarks/chrome_bookmarks.h"

#include "sources/bookmarks/file_facts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kest {

namespace {

std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QJsonObject> objectAt(const QJsonObject &in, const char *key)
{
    const QJsonValue v = in.value(QLatin1String(key));
    return v.isObject() ? std::optional(v.toObject()) : std::nullopt;
}

std::optional<QString> stringAt(const QJsonObject &in, const char *key)
{
    const QJsonValue v = in.value(QLatin1String(key));
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

// An array all of whose elements are objects; anything else counts as missing as a whole.
std::optional<QJsonArray> objectsAt(const QJsonObject &in, const char *key)
{
    const QJsonValue v = in.value(QLatin1String(key));
    if (!v.isArray())
        return std::nullopt;
    const QJsonArray list = v.toArray();
    for (const QJsonValue &element : list)
        if (!element.isObject())
            return std::nullopt;
    return list;
}

// Nodes that give no bookmark are skipped, and their siblings keep their order. The recursion goes
// through chromeBookmark, which calls back here for a folder's children.
QList<Bookmark> chromeBookmarks(const QJsonArray &nodes, const FaviconMap &icons)
{
    QList<Bookmark> out;
    for (const QJsonValue &node : nodes)
        if (auto b = chromeBookmark(node.toObject(), icons))
            out.append(std::move(*b));
    return out;
}

} // namespace

std::optional<QString> chromeLastUsedProfile(const QByteArray &localState)
{
    const auto top = parseObject(localState);
    const auto profile = top ? objectAt(*top, "profile") : std::nullopt;
    return profile ? stringAt(*profile, "last_used") : std::nullopt;
}

QString chromeProfileFolder(const QString &dataFolder)
{
    const QString base = dataFolder + QLatin1Char('/');
    const auto localState = files::readFile(dataFolder + QStringLiteral("/Local State"));
    // A missing, unreadable or malformed file, or one without the name, falls through to the
    // search by date.
    if (const auto lastUsed = localState ? chromeLastUsedProfile(*localState) : std::nullopt)
        return base + *lastUsed;
    const QStringList entries = files::listFolder(dataFolder).value_or(QStringList());
    if (entries.isEmpty())
        return base + QStringLiteral("Default");
    QString best;
    std::optional<files::FileTime> bestTime; // none: the most distant past
    for (const QString &entry : entries) {
        // Entries that are not profiles, plain files included, simply have no such path and so no
        // time.
        const auto time = files::modificationTime(base + entry + QStringLiteral("/Bookmarks"));
        // The first entry is taken even without a time, so that best is never empty after the
        // loop. With entries A (no time), B (time 5) and C (time 5), A is taken first, B replaces
        // it because any time beats none, and C does not because it is not later than B.
        if (best.isEmpty() || (time && (!bestTime || *time > *bestTime))) {
            best = entry;
            bestTime = time;
        }
    }
    return base + best;
}

QList<Bookmark> chromeBookmarkBar(const QByteArray &bookmarksFile, const std::function<FaviconMap()> &favicons)
{
    const auto top = parseObject(bookmarksFile);
    const auto roots = top ? objectAt(*top, "roots") : std::nullopt;
    const auto bar = roots ? objectAt(*roots, "bookmark_bar") : std::nullopt;
    const auto children = bar ? objectsAt(*bar, "children") : std::nullopt;
    if (!children)
        return {};
    // The callback runs once, after every check has passed, since filling the map can mean copying
    // and querying a database.
    return chromeBookmarks(*children, favicons());
}

std::optional<Bookmark> chromeBookmark(const QJsonObject &node, const FaviconMap &icons)
{
    const auto id = stringAt(node, "id");
    const auto name = stringAt(node, "name");
    if (!id || !name)
        return std::nullopt;
    // A missing type compares unequal to "folder", so such a node is treated as a link and needs a
    // url.
    if (stringAt(node, "type") == QLatin1String("folder")) {
        // A folder whose child list is missing or holds a non-object is kept, but empty.
        const QJsonArray children = objectsAt(node, "children").value_or(QJsonArray());
        return Bookmark{*id, *name, {}, {}, chromeBookmarks(children, icons)};
    }
    const auto url = stringAt(node, "url");
    if (!url)
        return std::nullopt;
    // The exact address wins over the host, so a page's own icon is preferred to one shared by its
    // site. With neither key in the map the icon stays absent.
    std::optional<QByteArray> icon;
    if (auto it = icons.constFind(*url); it != icons.cend())
        icon = *it;
    else if (auto host = icons.constFind(faviconHostKey(*url)); host != icons.cend())
        icon = *host;
    return Bookmark{*id, *name, *url, icon, {}};
}

} // namespace kest
