/*
 * Parses Safari's property list, finds the bar among the top-level children and converts its
 * subtree into bookmarks. Lists and entries are handled by two functions that call each other, and
 * an entry without its required keys is left out together with everything below it. The nodes
 * passed around are pointers into the parsed tree, so they are valid only while that tree lives.
 */
#include "sources/bookmarks/safari_bookmarks.h"

#include "platform/plist_tree.h"

#include <QUrl>

#include <plist/plist.h>

#include <optional>

namespace kest {

namespace {

std::optional<QString> stringAt(plist_t dict, const char *key)
{
    return plistText(plistDictItem(dict, key));
}

// The elements of an array all of whose elements are dictionaries; anything else counts
// as missing as a whole.
std::optional<QList<plist_t>> dictsAt(plist_t dict, const char *key)
{
    plist_t node = plistDictItem(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_ARRAY)
        return std::nullopt;
    QList<plist_t> out;
    const uint32_t count = plist_array_get_size(node);
    // One element of another type rejects the whole array, even when the elements before it were
    // good.
    for (uint32_t i = 0; i < count; ++i) {
        plist_t element = plist_array_get_item(node, i);
        if (!element || plist_get_node_type(element) != PLIST_DICT)
            return std::nullopt;
        out.append(element);
    }
    return out;
}

QString hostOf(const QString &address)
{
    const QUrl url(address);
    return url.isValid() ? url.host() : QString();
}

// Declared ahead because safariChildren and safariBookmark call each other.
std::optional<Bookmark> safariBookmark(plist_t node);

QList<Bookmark> safariChildren(plist_t node)
{
    QList<Bookmark> out;
    for (plist_t child : dictsAt(node, "Children").value_or(QList<plist_t>()))
        if (auto b = safariBookmark(child))
            out.append(std::move(*b));
    return out;
}

std::optional<Bookmark> safariBookmark(plist_t node)
{
    const auto id = stringAt(node, "WebBookmarkUUID");
    if (!id)
        return std::nullopt;
    // A list needs only its identifier: without a title it gets an empty name, and without usable
    // children it is an empty folder.
    if (stringAt(node, "WebBookmarkType") == QLatin1String("WebBookmarkTypeList"))
        return Bookmark{*id, stringAt(node, "Title").value_or(QString()), {}, {}, safariChildren(node)};
    const auto url = stringAt(node, "URLString");
    if (!url)
        return std::nullopt;
    QString name;
    // The name is the title if there is one, even an empty one, then the host, then the full
    // address for one that has no host or does not parse.
    if (auto title = stringAt(plistDictItem(node, "URIDictionary"), "title"))
        name = *title;
    else if (const QString host = hostOf(*url); !host.isEmpty())
        name = host;
    else
        name = *url;
    return Bookmark{*id, name, *url, {}, {}};
}

} // namespace

QList<Bookmark> safariBookmarks(const QByteArray &bytes)
{
    // Holds the tree for the whole walk. The bookmarks returned carry their own strings, so they
    // outlive it.
    const PlistTree root = parsePlist(bytes);
    const auto top = dictsAt(root.get(), "Children");
    if (!top)
        return {};
    // The first entry with this title decides the result, even if it turns out to have no
    // children.
    for (plist_t child : *top)
        if (stringAt(child, "Title") == QLatin1String("BookmarksBar"))
            return safariChildren(child);
    return {};
}

} // namespace kest
