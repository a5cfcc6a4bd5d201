/*
 * Checks how the choice of a browser is kept and how it steers reading, dating and opening
 * bookmarks. The first tests cover the Browser value and BookmarkBrowser, which loads its
 * preference lazily. The next ones pass a browser straight to the free functions, and the last
 * goes through BrowserBookmarks, which joins the choice, the file locations and the launcher.
 * Tests that touch files work under a temporary home of their own, and a fake records launches
 * instead of starting anything.
 */
#include "fakes/fake_application_launcher.h"
#include "fakes/fake_preferences.h"
#include "platform/preference_keys.h"
#include "sources/bookmarks/bookmark_browser.h"
#include "sources/bookmarks/bookmarks.h"
#include "sources/bookmarks/browser_bookmarks.h"

#include "bookmark_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kest {
namespace {

TEST(Browser, RawValuesAreExact)
{
    EXPECT_EQ(Browser::fromRawValue(u"safari"), Browser(Browser::safari));
    EXPECT_EQ(Browser::fromRawValue(u"chrome"), Browser(Browser::chrome));
    // The preference holds this raw text, so it has to match letter for letter: a capital, a
    // leading space or an empty text gives no browser rather than the nearest one.
    for (const char16_t *other : {u"Safari", u"CHROME", u" chrome", u"", u"firefox"})
        EXPECT_EQ(Browser::fromRawValue(other), std::nullopt);
    EXPECT_EQ(Browser(Browser::chrome).bundleIdentifier(), "com.google.Chrome");
    EXPECT_EQ(Browser(Browser::safari).bundleIdentifier(), "com.apple.Safari");
}

TEST(Browser, InstalledKeepsCaseOrder)
{
    FakeApplicationLauncher apps;
    EXPECT_TRUE(Browser::installed(apps).isEmpty());
    apps.installed = {"com.google.Chrome", "com.apple.Safari"};
    // Chrome is written first above, yet Safari leads the result: the order is that of Browser's
    // own cases.
    EXPECT_EQ(Browser::installed(apps), (QList<Browser>{Browser::safari, Browser::chrome}));
    apps.installed = {"com.google.Chrome"};
    EXPECT_EQ(Browser::installed(apps), QList<Browser>{Browser::chrome});
}

TEST(BookmarkBrowser, LoadsThePreferenceOnceAtFirstUse)
{
    FakePreferences prefs;
    prefs.setValue(prefkey::bookmarkBrowser, "chrome");
    BookmarkBrowser chosen(prefs);
    prefs.setValue(prefkey::bookmarkBrowser, "safari"); // not read yet: the first use decides
    EXPECT_EQ(chosen.get(), Browser(Browser::safari));
    prefs.remove(prefkey::bookmarkBrowser);
    // The value loaded by the first get is kept, so removing the preference afterwards has no
    // effect on it.
    EXPECT_EQ(chosen.get(), Browser(Browser::safari));

    chosen.set(std::nullopt);
    EXPECT_EQ(chosen.get(), std::nullopt);
    EXPECT_FALSE(prefs.contains(prefkey::bookmarkBrowser)); // the caller writes the preference
}

TEST(BookmarkBrowser, SetBeforeFirstUseIsNotUndoneByTheLoad)
{
    FakePreferences prefs;
    prefs.setValue(prefkey::bookmarkBrowser, "safari");
    BookmarkBrowser chosen(prefs);
    // Setting a value has to count as the load; otherwise the get below would read "safari" from
    // the preference and lose the choice.
    chosen.set(Browser::chrome);
    EXPECT_EQ(chosen.get(), Browser(Browser::chrome));
}

TEST(BookmarkBrowser, UnknownPreferenceTextsNameNoBrowser)
{
    // The invalid QVariant stands for a preference that was never written, and 3 for one that is
    // not text. Each round needs fresh objects because a BookmarkBrowser keeps what it loaded
    // first.
    for (const QVariant &stored : {QVariant("Chrome"), QVariant("firefox"), QVariant(3), QVariant()}) {
        FakePreferences prefs;
        if (stored.isValid())
            prefs.setValue(prefkey::bookmarkBrowser, stored);
        EXPECT_EQ(BookmarkBrowser(prefs).get(), std::nullopt) << stored.toString().toStdString();
    }
}

TEST(Bookmarks, NoBrowserChosen)
{
    QTemporaryDir home;
    const BookmarkLocations where = BookmarkLocations::under(home.path(), home.path() + "/.config");
    FakeApplicationLauncher apps;
    // Both browsers are installed, so the empty launch list below can only come from the missing
    // choice.
    apps.installed = {"com.google.Chrome", "com.apple.Safari"};
    EXPECT_TRUE(readBookmarks(where, std::nullopt).isEmpty());
    EXPECT_EQ(bookmarksFileDate(where, std::nullopt), std::nullopt);
    // Readable is true although there is nothing to read; false is kept for a chosen browser whose
    // files cannot be reached.
    EXPECT_TRUE(bookmarksReadable(where, std::nullopt));
    openBookmark(apps, std::nullopt, "https://a.example/");
    EXPECT_TRUE(apps.launches.isEmpty());
}

TEST(Bookmarks, ChromeReadableWhenItsFolderCanBeListed)
{
    QTemporaryDir home;
    const BookmarkLocations where = BookmarkLocations::under(home.path(), home.path() + "/.config");
    EXPECT_FALSE(bookmarksReadable(where, Browser::chrome));
    ASSERT_TRUE(QDir().mkpath(where.chromeDataFolder));
    // Without a profile the choice falls back to "Default", which has no Bookmarks file here: the
    // list is empty and the date absent, but the folder can be listed and that is enough.
    EXPECT_TRUE(bookmarksReadable(where, Browser::chrome)); // even with no profile at all
    EXPECT_TRUE(readBookmarks(where, Browser::chrome).isEmpty());
    EXPECT_EQ(bookmarksFileDate(where, Browser::chrome), std::nullopt);
}

TEST(Bookmarks, FileDateFollowsTheChosenProfilesFileToTheNanosecond)
{
    QTemporaryDir home;
    const BookmarkLocations where = BookmarkLocations::under(home.path(), home.path() + "/.config");
    const QString file = where.chromeDataFolder + "/Default/Bookmarks";
    fixture::writeFile(file, "{}");
    // 250'000'000 ns is a quarter of a second, hence the .25 expected below.
    fixture::setModified(file, 1704067200, 250'000'000);
    const auto first = bookmarksFileDate(where, Browser::chrome);
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->toUnix(), 1704067200.25);
    // Two readings of an untouched file must be exactly equal, or comparing dates would report a
    // change that never happened.
    EXPECT_EQ(bookmarksFileDate(where, Browser::chrome)->seconds, first->seconds);
    // This is 1000 ns, one microsecond, later than before. A date cut to whole seconds or
    // milliseconds would still compare equal.
    fixture::setModified(file, 1704067200, 250'001'000);
    EXPECT_NE(bookmarksFileDate(where, Browser::chrome)->seconds, first->seconds);
}

TEST(Bookmarks, OpenHandsOnlyAbsoluteAddressesToAnInstalledChosenBrowser)
{
    FakeApplicationLauncher apps;
    apps.installed = {"com.google.Chrome"};
    for (const char *refused : {"example.com/a", "-x", "--user-data-dir=/tmp/x", "-https://a.example/", "http://[::1",
                                "", "/etc/passwd"})
        openBookmark(apps, Browser::chrome, refused);
    // Chrome is installed, but it does not stand in for the browser that was chosen.
    openBookmark(apps, Browser::safari, "https://a.example/"); // not installed
    EXPECT_TRUE(apps.launches.isEmpty());

    // The address has to arrive unchanged: %20 and %24 stay encoded and the backquotes stay as
    // they are, since decoding or encoding it again could open another page.
    const QString address = "https://example.com/a%20b?q=%24(id)&x=`id`";
    openBookmark(apps, Browser::chrome, address);
    ASSERT_EQ(apps.launches.size(), 1);
    EXPECT_EQ(apps.launches.first(), qMakePair(QStringLiteral("com.google.Chrome"), address));
}

TEST(BrowserBookmarks, EveryCallFollowsTheChosenBrowser)
{
    QTemporaryDir home;
    const BookmarkLocations where = BookmarkLocations::under(home.path(), home.path() + "/.config");
    // Both browsers' files exist from the start and hold different addresses, so each result shows
    // which file was read.
    fixture::writeFile(where.chromeDataFolder + "/Default/Bookmarks",
                       fixture::chromeBookmarksFile(QJsonArray{fixture::chromeLink("1", "C", "https://chrome.example/")}));
    fixture::writePlist(where.safariBookmarksFile,
                        QJsonObject{{"Children", QJsonArray{QJsonObject{
                                                     {"Title", "BookmarksBar"},
                                                     {"Children", QJsonArray{QJsonObject{{"WebBookmarkUUID", "s"},
                                                                                         {"URLString", "https://safari.example/"}}}}}}}},
                        "binary");
    // The test keeps its own shared pointer to the launcher, so that it can count launches after
    // handing it to BrowserBookmarks.
    auto prefs = std::make_shared<FakePreferences>();
    prefs->setValue(prefkey::bookmarkBrowser, "chrome");
    auto apps = std::make_shared<FakeApplicationLauncher>();
    apps->installed = {"com.google.Chrome"};
    BrowserBookmarks bookmarks(where, prefs, apps);

    EXPECT_EQ(bookmarks.bookmarkBrowser(), Browser(Browser::chrome));
    EXPECT_EQ(bookmarks.installed(), QList<Browser>{Browser::chrome});
    EXPECT_EQ(bookmarkUrls(bookmarks.readBookmarks()), QSet<QString>{"https://chrome.example/"});
    EXPECT_TRUE(bookmarks.bookmarksFileDate());
    bookmarks.openBookmark("https://chrome.example/");
    EXPECT_EQ(apps->launches.size(), 1);

    bookmarks.setBookmarkBrowser(Browser::safari);
    // The same object switches files at once. Safari is not among the installed browsers, so
    // reading depends on the file alone; only opening needs the application.
    EXPECT_EQ(bookmarkUrls(bookmarks.readBookmarks()), QSet<QString>{"https://safari.example/"});
    EXPECT_TRUE(bookmarks.bookmarksReadable());
    bookmarks.openBookmark("https://safari.example/"); // Safari is not installed
    EXPECT_EQ(apps->launches.size(), 1);

    bookmarks.setBookmarkBrowser(std::nullopt);
    EXPECT_TRUE(bookmarks.readBookmarks().isEmpty());
    EXPECT_EQ(bookmarks.bookmarksFileDate(), std::nullopt);
}

} // namespace
} // namespace kest
