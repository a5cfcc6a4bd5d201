/*
 * Checks how Chrome's bookmarks bar becomes a list of Bookmark values: which profile folder is
 * chosen, which JSON nodes survive and which icon a link gets. readBookmarks is run end to end on
 * a temporary home with a real SQLite favicon database, while chromeProfileFolder,
 * chromeBookmarkBar and chromeBookmark are called directly for the finer rules. chromeBookmarkBar
 * takes the favicons as a callback, which lets the tests see whether they were asked for at all.
 */
#include "sources/bookmarks/bookmarks.h"
#include "sources/bookmarks/chrome_bookmarks.h"
#include "sources/bookmarks/file_facts.h"
#include "bookmark_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kest {
namespace {

Bookmark link(const char *id, const char *name, const char *url, std::optional<QByteArray> icon = {})
{
    // The last `{}` leaves the children unset. That is what tells a link from an empty folder,
    // whose children are a list with nothing in it.
    return Bookmark{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(url), std::move(icon), {}};
}

Bookmark folder(const char *id, const char *name, QList<Bookmark> children)
{
    // Address and icon stay unset, and the children are set even when the list is empty.
    return Bookmark{QString::fromUtf8(id), QString::fromUtf8(name), {}, {}, std::move(children)};
}

// A home with one Chrome profile, "Default", named in "Local State".
struct ChromeHome {
    QTemporaryDir home;
    QTemporaryDir temp; // stands for the system's temporary folder
    // Members are initialised in the order they are declared: `where` needs `home`, and `profile`
    // needs `where`, so they cannot be swapped.
    BookmarkLocations where = BookmarkLocations::under(home.path(), home.path() + "/.config");
    QString profile = where.chromeDataFolder + "/Default";

    ChromeHome()
    {
        // Naming the profile here settles the choice before the "Default" folder exists, so a test
        // can add the profile's files in any order.
        fixture::writeFile(where.chromeDataFolder + "/Local State", R"({"profile":{"last_used":"Default"}})");
    }
};

// Page a has icons of 16, 65 and 32 pixels; page b of the same host has none; page c's
// only icon is an empty blob; one icon belongs to no address; page d has a 16-pixel icon
// while its host's widest (from page e) has 32.
const char faviconsSql[] = R"(
PRAGMA journal_mode=WAL;
CREATE TABLE icon_mapping(id INTEGER PRIMARY KEY, page_url TEXT, icon_id INTEGER);
CREATE TABLE favicon_bitmaps(id INTEGER PRIMARY KEY, icon_id INTEGER, image_data BLOB, width INTEGER);
INSERT INTO icon_mapping(page_url, icon_id) VALUES
  ('https://site.example/a', 1), ('https://empty.example/c', 2), (NULL, 3),
  ('https://other.example/d', 4), ('https://other.example/e', 5);
INSERT INTO favicon_bitmaps(icon_id, image_data, width) VALUES
  (1, X'A016', 16), (1, X'A065', 65), (1, X'A032', 32),
  (2, X'', 32),
  (3, X'FF64', 64),
  (4, X'D016', 16),
  (5, X'E032', 32);
)";

TEST(ChromeBookmarks, TreeCarriesTheWidestSmallIconAndLeavesNoCopy)
{
    ChromeHome h;
    fixture::runSqlite(h.profile + "/Favicons", faviconsSql);
    fixture::writeFile(h.profile + "/Bookmarks",
                       fixture::chromeBookmarksFile(QJsonArray{
                           fixture::chromeLink("10", "A", "https://site.example/a"),
                           fixture::chromeFolder("11", "Folder",
                                                 {fixture::chromeLink("12", "B", "https://site.example/b"),
                                                  fixture::chromeLink("13", "C", "https://empty.example/c")}),
                           fixture::chromeLink("14", "D", "https://other.example/d"),
                           fixture::chromeLink("15", "E", "https://other.example/e"),
                       }));

    const QList<Bookmark> tree = readBookmarks(h.where, Browser::chrome, h.temp.path());

    // Of page a's icons the 65-pixel one is too wide to count, so the 32-pixel A032 wins over 16.
    // Page b has no icon and takes A032 from its host, site.example. Page c has only an empty blob
    // and its host offers nothing else, so it gets none. Page d keeps its own 16-pixel D016
    // although its host has the wider E032: the exact address goes before the host. FF64 belongs
    // to no address and turns up nowhere.
    const QList<Bookmark> expected{
        link("10", "A", "https://site.example/a", QByteArray::fromHex("A032")),
        folder("11", "Folder",
               {link("12", "B", "https://site.example/b", QByteArray::fromHex("A032")),
                link("13", "C", "https://empty.example/c")}),
        link("14", "D", "https://other.example/d", QByteArray::fromHex("D016")),
        link("15", "E", "https://other.example/e", QByteArray::fromHex("E032")),
    };
    // The fixture also writes an "Other bookmarks" root with one link; its absence here shows that
    // only the bar is read.
    EXPECT_EQ(tree, expected);
    // The favicon database is in WAL mode, and opening a copy of such a file can put "-wal" and
    // "-shm" files beside it. Checking the whole folder, hidden entries included, covers those as
    // well as the copy.
    EXPECT_TRUE(QDir(h.temp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << QDir(h.temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
}

TEST(ChromeBookmarks, MissingOrBrokenFaviconsStillGiveTheTree)
{
    ChromeHome h;
    fixture::writeFile(h.profile + "/Bookmarks",
                       fixture::chromeBookmarksFile(QJsonArray{fixture::chromeLink("10", "A", "https://site.example/a")}));
    // Icons are an extra: each of the three failures below costs the icon and nothing else.
    const QList<Bookmark> plain{link("10", "A", "https://site.example/a")};

    EXPECT_EQ(readBookmarks(h.where, Browser::chrome, h.temp.path()), plain); // no Favicons file
    fixture::writeFile(h.profile + "/Favicons", "not a database");
    EXPECT_EQ(readBookmarks(h.where, Browser::chrome, h.temp.path()), plain);
    // The junk has to go first, because sqlite3 refuses to create a table in a file that is not a
    // database.
    QFile::remove(h.profile + "/Favicons");
    fixture::runSqlite(h.profile + "/Favicons", "CREATE TABLE unrelated(x);");
    EXPECT_EQ(readBookmarks(h.where, Browser::chrome, h.temp.path()), plain);
    // The temporary folder must end up empty on the failing paths too, not just after a good read.
    EXPECT_TRUE(QDir(h.temp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST(ChromeBookmarks, ProfileChoice)
{
    struct Case {
        const char *name;
        const char *localState; // nullptr: no such file
        QList<std::pair<const char *, qint64>> bookmarks; // profile folder, modification time
        QStringList otherEntries;                        // folders and files without "Bookmarks"
        const char *expected;
    };
    // A text in profile.last_used wins outright, even when that folder does not exist: the first
    // case has only "Default" on disk and still gives "Profile 2". Without such a text the profile
    // with the newest Bookmarks file wins, and with no profile at all the answer is "Default". One
    // case dates Profile 1 at 300 and Profile 3 at 200, so always taking the last name would fail.
    // "Crashpad" has no Bookmarks file and must not be picked.
    const QList<Case> cases{
        {"last used named but missing", R"({"profile":{"last_used":"Profile 2"}})", {{"Default", 100}}, {}, "Profile 2"},
        {"last used present", R"({"profile":{"last_used":"Profile 1"}})", {{"Profile 1", 100}, {"Profile 3", 200}}, {}, "Profile 1"},
        {"no Local State: newest Bookmarks", nullptr, {{"Profile 1", 1704067200}, {"Profile 3", 1717200000}}, {"Crashpad"}, "Profile 3"},
        {"Local State not JSON", "{", {{"Profile 1", 100}, {"Profile 3", 200}}, {}, "Profile 3"},
        {"profile not an object", R"({"profile":"Default"})", {{"Profile 1", 300}, {"Profile 3", 200}}, {}, "Profile 1"},
        {"last used not text", R"({"profile":{"last_used":7}})", {{"Profile 1", 100}, {"Profile 3", 200}}, {}, "Profile 3"},
        {"top level not an object", R"(["Profile 1"])", {{"Profile 1", 100}, {"Profile 3", 200}}, {}, "Profile 3"},
        {"empty data folder", nullptr, {}, {}, "Default"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, since profiles left from an earlier case would compete by
        // date.
        QTemporaryDir data;
        if (c.localState)
            fixture::writeFile(data.path() + "/Local State", c.localState);
        for (const auto &[profile, time] : c.bookmarks) {
            const QString file = data.path() + '/' + profile + "/Bookmarks";
            fixture::writeFile(file, "{}");
            // The time is set after the write, because writing moves it to the present.
            fixture::setModified(file, time);
        }
        for (const QString &entry : c.otherEntries)
            ASSERT_TRUE(QDir(data.path()).mkpath(entry));
        EXPECT_EQ(chromeProfileFolder(data.path()), data.path() + '/' + c.expected);
    }
}

TEST(ChromeBookmarks, ProfileChoiceKeepsTheFirstListedAmongEqualDatesAndNanosecondsCount)
{
    QTemporaryDir data;
    for (const char *profile : {"Profile 1", "Profile 2", "Profile 3"}) {
        const QString file = data.path() + '/' + profile + "/Bookmarks";
        fixture::writeFile(file, "{}");
        fixture::setModified(file, 1717200000, 5);
    }
    // The order of a folder listing is not assumed: the test asks listFolder for it instead of
    // expecting "Profile 1" to come first.
    const QStringList listed = files::listFolder(data.path()).value();
    ASSERT_EQ(listed.size(), 3);
    // With three equal dates the first entry stays, so a later profile has to be strictly newer to
    // replace it.
    EXPECT_EQ(chromeProfileFolder(data.path()), data.path() + '/' + listed.first());

    // One nanosecond, 6 against 5, is enough for the last entry to win; dates compared in whole
    // seconds would still tie.
    fixture::setModified(data.path() + '/' + listed.last() + "/Bookmarks", 1717200000, 6);
    EXPECT_EQ(chromeProfileFolder(data.path()), data.path() + '/' + listed.last());
}

TEST(ChromeBookmarks, UnlistableDataFolderFallsBackToDefault)
{
    // A folder that cannot be listed gives the same answer as an empty one, so the caller gets a
    // path in either case.
    EXPECT_EQ(chromeProfileFolder("/nonexistent/kest-chrome"), "/nonexistent/kest-chrome/Default");
}

TEST(ChromeBookmarks, LastUsedProfileWithoutBookmarksGivesNothingAndNoDate)
{
    ChromeHome h;
    // This replaces the "Local State" written by ChromeHome and names a profile that has no
    // folder.
    fixture::writeFile(h.where.chromeDataFolder + "/Local State", R"({"profile":{"last_used":"Profile 2"}})");
    fixture::writeFile(h.profile + "/Bookmarks",
                       fixture::chromeBookmarksFile(QJsonArray{fixture::chromeLink("10", "A", "https://a.example/")}));
    // "Default" does have bookmarks, but they are not shown in place of those of the profile last
    // used.
    EXPECT_TRUE(readBookmarks(h.where, Browser::chrome, h.temp.path()).isEmpty());
    EXPECT_EQ(bookmarksFileDate(h.where, Browser::chrome), std::nullopt);
    // Readable looks at the data folder, not at the chosen profile's file.
    EXPECT_TRUE(bookmarksReadable(h.where, Browser::chrome));
}

TEST(ChromeBookmarks, DroppingRules)
{
    using fixture::chromeFolder;
    using fixture::chromeLink;
    struct Case {
        const char *name;
        QJsonValue barChildren;
        QList<Bookmark> expected;
        bool barFound = true; // favicons are read only for a bar that was found
    };
    // A faulty node goes alone or with its subtree, and its siblings keep their order; a child
    // that is not an object empties the whole list holding it. So F with the children X and 7
    // becomes an empty folder while Y beside it stays, but a stray "x" directly in the bar makes
    // the bar count as not found. The number 4 is no valid id. "folder " with a trailing space is
    // not the folder type, so that node would need an address and is dropped.
    const QList<Case> cases{
        {"folder without children is an empty folder",
         QJsonArray{QJsonObject{{"id", "1"}, {"name", "F"}, {"type", "folder"}}},
         {folder("1", "F", {})}},
        {"link without url goes, its siblings stay in order",
         QJsonArray{chromeLink("1", "A", "https://a.example/"), QJsonObject{{"id", "2"}, {"name", "B"}, {"type", "url"}},
                    chromeLink("3", "C", "https://c.example/")},
         {link("1", "A", "https://a.example/"), link("3", "C", "https://c.example/")}},
        {"node without id or name goes with its subtree",
         QJsonArray{QJsonObject{{"name", "F"}, {"type", "folder"}, {"children", QJsonArray{chromeLink("2", "X", "https://x.example/")}}},
                    QJsonObject{{"id", "3"}, {"type", "url"}, {"url", "https://y.example/"}},
                    QJsonObject{{"id", 4}, {"name", "N"}, {"type", "url"}, {"url", "https://n.example/"}},
                    chromeLink("5", "Z", "https://z.example/")},
         {link("5", "Z", "https://z.example/")}},
        {"one non-object child empties its level only",
         QJsonArray{chromeFolder("1", "F", {chromeLink("2", "X", "https://x.example/"), 7}),
                    chromeLink("3", "Y", "https://y.example/")},
         {folder("1", "F", {}), link("3", "Y", "https://y.example/")}},
        {"a type that is not folder needs a url",
         QJsonArray{QJsonObject{{"id", "1"}, {"name", "T"}, {"type", 3}, {"url", "https://t.example/"}},
                    QJsonObject{{"id", "2"}, {"name", "U"}, {"url", "https://u.example/"}},
                    QJsonObject{{"id", "3"}, {"name", "V"}, {"type", "folder "}, {"children", QJsonArray{}}}},
         {link("1", "T", "https://t.example/"), link("2", "U", "https://u.example/")}},
        {"a folder with a url stays a folder",
         QJsonArray{QJsonObject{{"id", "1"}, {"name", "F"}, {"type", "folder"}, {"url", "https://f.example/"}}},
         {folder("1", "F", {})}},
        {"bar children holding a non-object", QJsonArray{chromeLink("1", "A", "https://a.example/"), "x"}, {}, false},
        {"bar children not a list", QJsonObject{}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int faviconReads = 0;
        const auto favicons = [&] {
            ++faviconReads;
            return FaviconMap{};
        };
        EXPECT_EQ(chromeBookmarkBar(fixture::chromeBookmarksFile(c.barChildren), favicons), c.expected);
        // One read is expected for a bar that was found even if it holds no link, as in the first
        // case, and never one read per link.
        EXPECT_EQ(faviconReads, c.barFound ? 1 : 0);
    }
}

TEST(ChromeBookmarks, FileWithoutABarGivesNothingAndReadsNoFavicons)
{
    // The last entry is a bar object without children. It counts as no bar, whereas a folder
    // inside the bar without children is kept as an empty folder.
    const QByteArray files[] = {
        "",
        "not json",
        R"([1])",
        R"({"roots":[]})",
        R"({"roots":{"other":{"children":[]}}})",
        R"({"roots":{"bookmark_bar":"x"}})",
        R"({"roots":{"bookmark_bar":{"id":"1"}}})",
    };
    for (const QByteArray &file : files) {
        bool asked = false;
        EXPECT_TRUE(chromeBookmarkBar(file, [&] {
                        asked = true;
                        return FaviconMap{};
                    }).isEmpty())
            << file.toStdString();
        EXPECT_FALSE(asked) << file.toStdString();
    }
}

TEST(ChromeBookmarks, IconLookupTriesTheAddressThenItsHost)
{
    using fixture::chromeLink;
    // One map holds both kinds of key, whole addresses and bare hosts.
    const FaviconMap icons{{"https://a.example/page", "exact"}, {"a.example", "host"}, {"mailto:x", "self"}};
    // Both keys would match here, and the whole address goes first.
    EXPECT_EQ(chromeBookmark(chromeLink("1", "n", "https://a.example/page"), icons)->icon, QByteArray("exact"));
    EXPECT_EQ(chromeBookmark(chromeLink("1", "n", "https://a.example/other"), icons)->icon, QByteArray("host"));
    // A mailto address has no host, so only the whole address can find an icon.
    EXPECT_EQ(chromeBookmark(chromeLink("1", "n", "mailto:x"), icons)->icon, QByteArray("self"));
    EXPECT_EQ(chromeBookmark(chromeLink("1", "n", "https://b.example/"), icons)->icon, std::nullopt);
}

} // namespace
} // namespace kest
