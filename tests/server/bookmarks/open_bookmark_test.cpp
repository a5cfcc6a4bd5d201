#include "fakes/recording_browser_entry.h"
#include "platform/linux/desktop_entry_launcher.h"
#include "platform/preference_keys.h"
#include "server/server.h"
#include "server/server_fixture.h"
#include "sources/bookmarks/browser_bookmarks.h"

#include "support/wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kest;
using namespace std::chrono_literals;

namespace {

// Percent escapes, backquotes, both kinds of quote, a semicolon and a space: decoding, splitting
// or shell handling anywhere on the way would change the bytes compared at the end.
const QString listedAddress = QStringLiteral("https://example.com/a%20b?q=%24(id)&x=`id`;y='1' \"2\"");

// Chrome's "Bookmarks" file with the given addresses on its bar.
QByteArray chromeFile(const QStringList &addresses)
{
    QJsonArray bar;
    // The size is read before the append, so the ids run 10, 11, 12, 13 and never meet the bar's
    // own "1".
    for (const QString &address : addresses)
        bar.append(QJsonObject{{"id", QString::number(bar.size() + 10)}, {"name", "n"}, {"type", "url"}, {"url", address}});
    const QJsonObject roots{{"bookmark_bar", QJsonObject{{"id", "1"}, {"name", "bar"}, {"type", "folder"}, {"children", bar}}}};
    return QJsonDocument(QJsonObject{{"roots", roots}}).toJson();
}

} // namespace

// The whole road of an open-page request: the served tree read from Chrome's file, the
// allow-list, the browser's desktop entry and the program it starts.
TEST(OpenBookmark, OnlyAListedAbsoluteAddressReachesTheBrowserAsItsOneArgument)
{
    RecordingBrowserEntry browser;
    QTemporaryDir home;
    QTemporaryDir temp;
    const BookmarkLocations where = BookmarkLocations::under(home.path(), home.path() + "/.config");
    ASSERT_TRUE(QDir().mkpath(where.chromeDataFolder + "/Default"));
    RecordingBrowserEntry::writeFile(where.chromeDataFolder + "/Default/Bookmarks",
                                     chromeFile({listedAddress, "example.com/no-scheme", "--incognito", "-https://x.example/"}));

    test::FakeServerPlatform fakes;
    fakes.preferences->setValue(prefkey::bookmarkBrowser, "chrome");
    ServerPlatform platform = fakes.platform();
    platform.applications = std::make_shared<DesktopEntryLauncher>(QStringList{browser.apps});
    platform.bookmarks = std::make_shared<BrowserBookmarks>(where, fakes.preferences, platform.applications, temp.path());
    Server server(platform);
    ASSERT_EQ(server.bookmarkBrowser(), Browser(Browser::chrome));

    server.refreshBookmarks();
    // The pool does the reading, and its result still has to reach this thread as an event, so the
    // list is complete only after both steps.
    ASSERT_TRUE(server.utilityPool().waitForDone(10000));
    QCoreApplication::processEvents();
    // The malformed addresses are served too, so their refusal below comes from their form and not
    // from being unlisted.
    ASSERT_EQ(server.bookmarks().size(), 4);

    for (const QString &refused : {QStringLiteral("https://unlisted.example/"), QStringLiteral("example.com/no-scheme"),
                                   QStringLiteral("--incognito"), QStringLiteral("-https://x.example/")})
        server.openURL(refused);
    server.openURL(listedAddress);

    ASSERT_EQ(browser.recorded(1).size(), 1);
    test::spin(300ms); // time for a refused request that wrongly started the browser to show
    const auto runs = browser.recorded(1);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first(), QList<QByteArray>{listedAddress.toUtf8()});
}
