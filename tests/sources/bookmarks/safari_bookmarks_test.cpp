/*
 * Checks how Safari's property list becomes the same kind of Bookmark tree as Chrome's file. Small
 * helpers build the nodes as JSON, writePlist turns them into a binary or XML file, and the result
 * is compared with a tree written out by hand. Further tests feed the reader lists without a
 * usable bar, broken bytes and a missing file, which all give an empty result.
 */
#include "sources/bookmarks/bookmarks.h"
#include "sources/bookmarks/safari_bookmarks.h"

#include "bookmark_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kest {
namespace {

// Has no title of its own, so the reader has to name the link from its address unless titled()
// adds one.
QJsonObject leaf(const char *uuid, const char *url)
{
    return {{"WebBookmarkType", "WebBookmarkTypeLeaf"}, {"WebBookmarkUUID", uuid}, {"URLString", url}};
}

// The title may be any JSON value, so that a wrong type can be written too: L4 gets the number 3
// and is then named by its host, "deep.example".
QJsonObject titled(QJsonObject node, const QJsonValue &title)
{
    node.insert("URIDictionary", QJsonObject{{"title", title}});
    return node;
}

// An undefined title or children leaves that key out of the node, which is a different case from
// an empty or mistyped value. F1 has no title and reads as "", and F2 has no children and reads as
// an empty folder.
QJsonObject list(const char *uuid, const QJsonValue &title, const QJsonValue &children)
{
    QJsonObject node{{"WebBookmarkType", "WebBookmarkTypeList"}, {"WebBookmarkUUID", uuid}};
    if (!title.isUndefined())
        node.insert("Title", title);
    if (!children.isUndefined())
        node.insert("Children", children);
    return node;
}

// Safari's file: other top-level entries around the bar, a second bar that is never read.
const QJsonObject safariFile{
    {"WebBookmarkFileVersion", 1},
    {"Children",
     QJsonArray{
         list("history", "History", QJsonArray{}),
         list("untitled", QJsonValue::Undefined, QJsonArray{leaf("u1", "https://untitled.example/")}),
         list("numbered", 5, QJsonArray{leaf("n1", "https://numbered.example/")}),
         list("bar", "BookmarksBar",
              QJsonArray{
                  titled(leaf("L1", "https://www.site.example/path"), "Site"),
                  leaf("L2", "https://host.example/x"),
                  leaf("L3", "about:blank"),
                  list("F1", QJsonValue::Undefined,
                       QJsonArray{titled(leaf("L4", "https://deep.example/"), 3),
                                  list("F1a", "Inner", QJsonArray{leaf("L5", "https://inner.example/")})}),
                  QJsonObject{{"WebBookmarkType", "WebBookmarkTypeLeaf"}, {"WebBookmarkUUID", "gone1"}},
                  QJsonObject{{"WebBookmarkType", "WebBookmarkTypeLeaf"}, {"URLString", "https://nouuid.example/"}},
                  list("F2", "Empty", QJsonValue::Undefined),
                  list("F3", "Mixed", QJsonArray{leaf("L6", "https://mixed.example/"), "text"}),
              }),
         list("bar2", "BookmarksBar", QJsonArray{leaf("never", "https://never.example/")}),
     }},
};

Bookmark node(const char *id, const char *name, std::optional<const char *> url, std::optional<QList<Bookmark>> children = {})
{
    // The icon is left unset for every node, as no icon is expected from Safari's file.
    return Bookmark{QString::fromUtf8(id), QString::fromUtf8(name),
                    url ? std::optional(QString::fromUtf8(*url)) : std::nullopt, {}, std::move(children)};
}

// L2 has no title and takes its host as name; "about:blank" has no host and keeps the whole
// address. "gone1" has no address and the nouuid link no identifier, so both are missing. The bare
// "text" beside L6 empties F3 but leaves F3 itself. The lists before the bar are passed over, and
// the search stops at the first "BookmarksBar", so "never" does not appear.
const QList<Bookmark> expectedBar{
    node("L1", "Site", "https://www.site.example/path"),
    node("L2", "host.example", "https://host.example/x"),
    node("L3", "about:blank", "about:blank"),
    node("F1", "", {},
         QList<Bookmark>{node("L4", "deep.example", "https://deep.example/"),
                         node("F1a", "Inner", {}, QList<Bookmark>{node("L5", "inner.example", "https://inner.example/")})}),
    node("F2", "Empty", {}, QList<Bookmark>{}),
    node("F3", "Mixed", {}, QList<Bookmark>{}),
};

TEST(SafariBookmarks, BinaryAndXmlFilesReadToTheBar)
{
    for (const char *format : {"binary", "xml"}) {
        SCOPED_TRACE(format);
        QTemporaryDir home;
        const BookmarkLocations where = BookmarkLocations::under(home.path(), home.path() + "/.config");
        fixture::writePlist(where.safariBookmarksFile, safariFile, format);
        QFile file(where.safariBookmarksFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A binary property list starts with "bplist". Checking this proves that the two rounds
        // really read two different formats.
        EXPECT_EQ(file.peek(6) == "bplist", QByteArray(format) == "binary");

        EXPECT_EQ(readBookmarks(where, Browser::safari), expectedBar);
        EXPECT_TRUE(bookmarksReadable(where, Browser::safari));
        EXPECT_TRUE(bookmarksFileDate(where, Browser::safari).has_value());
    }
}

TEST(SafariBookmarks, FilesWithoutABarGiveNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("b.plist");
    // In the second case the bar is sound, but the number beside it spoils the top-level list,
    // just as "text" does inside F3. In the third the root itself carries the bar's title, which
    // does not make it the bar.
    const QList<std::pair<const char *, QJsonObject>> files{
        {"no BookmarksBar", QJsonObject{{"Children", QJsonArray{list("x", "BookmarksMenu", QJsonArray{leaf("a", "https://a.example/")})}}}},
        {"top children not all objects", QJsonObject{{"Children", QJsonArray{list("bar", "BookmarksBar", QJsonArray{leaf("a", "https://a.example/")}), 1}}}},
        {"top children missing", QJsonObject{{"Title", "BookmarksBar"}}},
    };
    for (const auto &[name, content] : files) {
        SCOPED_TRACE(name);
        fixture::writePlist(path, content, "binary");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(safariBookmarks(file.readAll()).isEmpty());
    }
    EXPECT_TRUE(safariBookmarks("").isEmpty());
    // The header is right but no valid body follows; the XML text below breaks off inside its
    // dictionary.
    EXPECT_TRUE(safariBookmarks("bplist00 broken").isEmpty());
    EXPECT_TRUE(safariBookmarks("<plist><dict><key>Children</key>").isEmpty());
}

TEST(SafariBookmarks, MissingFileIsEmptyUndatedAndUnreadable)
{
    QTemporaryDir home;
    const BookmarkLocations where = BookmarkLocations::under(home.path(), home.path() + "/.config");
    EXPECT_TRUE(readBookmarks(where, Browser::safari).isEmpty());
    EXPECT_EQ(bookmarksFileDate(where, Browser::safari), std::nullopt);
    // Safari's readability hangs on the file itself, unlike Chrome's, where a data folder that can
    // be listed is enough.
    EXPECT_FALSE(bookmarksReadable(where, Browser::safari));
}

} // namespace
} // namespace kest
