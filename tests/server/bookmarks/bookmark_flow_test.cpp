/*
 * Follows a bookmark choice through a real Server: choosing, refreshing or importing starts a read
 * on the server's utility pool, and its result is applied later through the event loop, where it
 * updates the held tree and is pushed to the tablet link. The fake reader supplies the date, tree
 * and readability of the files and counts the reads. Tests look at what is sent before settle to
 * see the immediate effects, and after it to see those of the read. Calling sent also forgets what
 * it returns, so it doubles as a way to discard earlier messages.
 */
#include "fakes/fake_connection.h"
#include "platform/preference_keys.h"
#include "protocol/model/envelope.h"
#include "protocol/wire.h"
#include "server/ready_link.h"
#include "server/server.h"
#include "server/server_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kest;

namespace {

// The identifier also fills the second field, and the last two stay empty, so the result is a
// plain link without children.
Bookmark link(const char *id, const char *url)
{
    return Bookmark{QString::fromLatin1(id), QString::fromLatin1(id), QString::fromLatin1(url), {}, {}};
}

const QList<Bookmark> treeA{link("1", "https://a.example/")};
const QList<Bookmark> treeB{link("1", "https://a.example/"), link("2", "https://b.example/")};

// A server with fake platform services and one ready tablet link whose lines are decoded.
struct Flow {
    test::FakeServerPlatform fakes;
    std::unique_ptr<Server> server;
    std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>();
    // Index of the first written line that sent has not returned yet.
    qsizetype seen = 0;

    // The reader is filled before the Server is built, since the server takes its starting choice
    // from it. The link is added last, so it sees only what happens after construction.
    explicit Flow(std::optional<Browser> stored, FakeBookmarkReader::Files files = {Date{100}, treeA, true})
    {
        fakes.bookmarks = std::make_shared<FakeBookmarkReader>(stored);
        fakes.bookmarks->setInstalled({Browser::safari, Browser::chrome});
        fakes.bookmarks->setFiles(files);
        server = std::make_unique<Server>(fakes.platform());
        test::insertFakeLink(*server, connection);
    }

    // Every message written to the tablet so far, and forgets them.
    QList<Message> sent()
    {
        QList<Message> out;
        for (; seen < connection->written().size(); ++seen) {
            QByteArray line = connection->written().at(seen);
            // Removes the byte that ends the line, leaving just the envelope for the decoder.
            line.chop(1);
            out.append(*Envelope::decode(line).message);
        }
        return out;
    }

    // Refreshes and waits until the read it may start has been applied.
    void refreshAndSettle()
    {
        server->refreshBookmarks();
        settle();
    }
    // Waits for the reads that were started, then delivers their results.
    void settle()
    {
        // Tests may have destroyed the server, and its pool with it; then only the events already
        // posted are left to process.
        if (server)
            ASSERT_TRUE(server->utilityPool().waitForDone(10000));
        // A finished read has not changed the server yet: its result waits as an event for this
        // thread. Without this call the tree and the messages would stay as they were.
        QCoreApplication::processEvents();
    }
};

// Gives null when the message holds another case, so tests assert the pointer before they read
// through it.
template<class Case>
const Case *as(const Message &m)
{
    return std::get_if<Case>(&m);
}

// The source expected while both browsers of the Flow are installed, in the order the message
// lists them.
BookmarkSource source(std::optional<QString> browser, bool readable)
{
    return BookmarkSource{std::move(browser), {QStringLiteral("safari"), QStringLiteral("chrome")}, readable};
}

} // namespace

TEST(BookmarkFlow, StartsFromTheStoredChoice)
{
    Flow f(Browser::chrome);
    EXPECT_EQ(f.server->bookmarkBrowser(), Browser(Browser::chrome));
    // No read has been made yet; until one fails, the data counts as readable.
    EXPECT_TRUE(f.server->chromeReadable());
}

TEST(BookmarkFlow, ChoosingABrowserPushesTheSourceAtOnceThenTheTree)
{
    Flow f(Browser::safari);
    QSignalSpy changed(f.server.get(), &Server::bookmarkBrowserChanged);
    f.server->setBookmarkBrowser(Browser::chrome);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.fakes.bookmarks->bookmarkBrowser(), Browser(Browser::chrome));
    EXPECT_EQ(f.fakes.preferences->text(prefkey::bookmarkBrowser), QStringLiteral("chrome"));
    ASSERT_TRUE(f.server->bookmarksDate()); // taken when the read started
    EXPECT_EQ(f.server->bookmarksDate()->seconds, 100);

    // Taken before settle, so it holds just the source; the tree cannot be sent until the read's
    // result is delivered.
    const QList<Message> atOnce = f.sent();
    ASSERT_EQ(atOnce.size(), 1);
    ASSERT_TRUE(as<msg::BookmarkSource>(atOnce[0]));
    EXPECT_EQ(as<msg::BookmarkSource>(atOnce[0])->value, source(QStringLiteral("chrome"), true));

    f.settle();
    const QList<Message> later = f.sent();
    ASSERT_EQ(later.size(), 1);
    ASSERT_TRUE(as<msg::Bookmarks>(later[0]));
    EXPECT_EQ(as<msg::Bookmarks>(later[0])->value, treeA);
    EXPECT_EQ(f.server->bookmarks(), treeA);
}

TEST(BookmarkFlow, ChoosingTheSameBrowserChangesNothing)
{
    Flow f(Browser::chrome);
    f.refreshAndSettle();
    f.sent();
    QSignalSpy changed(f.server.get(), &Server::bookmarkBrowserChanged);
    const int reads = f.fakes.bookmarks->reads();
    f.server->setBookmarkBrowser(Browser::chrome);
    f.settle();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(f.sent().isEmpty());
    EXPECT_EQ(f.fakes.bookmarks->reads(), reads);
    // The starting choice was given to the fake reader and not to the preferences, so the key
    // would exist only if the server had written it.
    EXPECT_FALSE(f.fakes.preferences->contains(prefkey::bookmarkBrowser)); // never written
}

TEST(BookmarkFlow, ChoosingNoneEmptiesTheTreeEvenWhenEmptyAndReadsNothing)
{
    Flow f(Browser::chrome);
    // Flow does not store its choice here. Without this line the check that the key is removed
    // would pass even if nothing removed it.
    f.fakes.preferences->setValue(prefkey::bookmarkBrowser, "chrome");
    f.refreshAndSettle();
    f.sent();
    const int reads = f.fakes.bookmarks->reads();

    f.server->setBookmarkBrowser(std::nullopt);
    EXPECT_FALSE(f.fakes.preferences->contains(prefkey::bookmarkBrowser));
    EXPECT_TRUE(f.server->bookmarks().isEmpty());
    EXPECT_EQ(f.server->bookmarksDate(), std::nullopt);
    // With no browser chosen the tree goes first and the source second, both at once and without a
    // read. Choosing a browser sends the source first and the tree later.
    QList<Message> pushed = f.sent();
    ASSERT_EQ(pushed.size(), 2);
    ASSERT_TRUE(as<msg::Bookmarks>(pushed[0]));
    EXPECT_TRUE(as<msg::Bookmarks>(pushed[0])->value.isEmpty());
    ASSERT_TRUE(as<msg::BookmarkSource>(pushed[1]));
    // Without a browser there is nothing that could be unreadable, so the flag is expected to be
    // true.
    EXPECT_EQ(as<msg::BookmarkSource>(pushed[1])->value, source(std::nullopt, true));

    // Back to a browser whose tree is empty, then none again: the empty tree is pushed again.
    f.fakes.bookmarks->setFiles({Date{5}, {}, true});
    f.server->setBookmarkBrowser(Browser::safari);
    f.settle();
    f.sent();
    // The held tree is already empty here. A read that finds an empty tree over an empty one
    // pushes nothing, but choosing none still sends it.
    f.server->setBookmarkBrowser(std::nullopt);
    pushed = f.sent();
    ASSERT_EQ(pushed.size(), 2);
    EXPECT_TRUE(as<msg::Bookmarks>(pushed[0]));
    f.settle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), reads + 1); // only Safari's read
}

TEST(BookmarkFlow, RefreshReadsOnlyWhenTheDateMovedOrNothingIsHeld)
{
    Flow f(Browser::chrome);
    // Nothing is held at the first refresh, so it reads. At the second the date is still 100 and a
    // tree is held, so the count stays at 1.
    f.refreshAndSettle();
    f.refreshAndSettle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), 1);

    f.fakes.bookmarks->setFiles({Date{200}, treeB, true}); // the file was touched
    f.refreshAndSettle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), 2);
    EXPECT_EQ(f.server->bookmarks(), treeB);

    // A cleared date forces a read; a read giving the same tree pushes nothing.
    f.sent();
    f.server->setBookmarksDate(std::nullopt);
    f.refreshAndSettle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), 3);
    EXPECT_TRUE(f.sent().isEmpty());

    // No stored date, a tree held, and a file without a date: nothing to compare, no read.
    f.fakes.bookmarks->setFiles({std::nullopt, treeB, true});
    f.server->setBookmarksDate(std::nullopt);
    f.refreshAndSettle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), 3);
}

TEST(BookmarkFlow, AnEmptyTreeIsReadAgainAtEveryRefresh)
{
    // The date stays at 100, but an empty tree counts as nothing held, so an equal date does not
    // spare the second read.
    Flow f(Browser::chrome, {Date{100}, {}, true});
    f.refreshAndSettle();
    f.refreshAndSettle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), 2);
    EXPECT_TRUE(f.sent().isEmpty()); // an empty tree over an empty tree is no change
}

TEST(BookmarkFlow, NothingIsReadWithoutABrowser)
{
    Flow f(std::nullopt);
    f.refreshAndSettle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), 0);
}

TEST(BookmarkFlow, UnreadableDataIsPushedAndReadAgainAtTheNextRefresh)
{
    Flow f(Browser::safari, {Date{100}, {}, false});
    f.refreshAndSettle();
    const QList<Message> pushed = f.sent();
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(as<msg::BookmarkSource>(pushed[0])->value, source(QStringLiteral("safari"), false));
    // The flag covers whichever browser is chosen, here Safari.
    EXPECT_FALSE(f.server->chromeReadable());
    // No date is left after an unreadable read and no tree is held, so the refresh below reads
    // again.
    EXPECT_EQ(f.server->bookmarksDate(), std::nullopt);
    EXPECT_TRUE(f.fakes.settingsPanesOpened->isEmpty()); // nobody asked for the guide

    f.refreshAndSettle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), 2);
    EXPECT_TRUE(f.sent().isEmpty()); // the flag did not change again
}

TEST(BookmarkFlow, AnImportOfAnUnreadableBrowserOpensTheGuideOnce)
{
    Flow f(Browser::safari, {Date{100}, {}, false});
    int guides = 0;
    f.server->setShowBookmarkImportGuide([&] { ++guides; });

    // Safari is already the choice, yet the import starts a read, which choosing the same browser
    // would not. It also arms the request, which stays set until the result of that read is
    // applied.
    f.server->importBookmarks(QStringLiteral("safari"));
    EXPECT_TRUE(f.server->openSettingsIfUnreadable());
    f.settle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), 1);
    // The unreadable result opens the settings pane and shows the guide once each, then clears the
    // request.
    EXPECT_EQ(*f.fakes.settingsPanesOpened,
              QStringList{"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"});
    EXPECT_EQ(guides, 1);
    EXPECT_FALSE(f.server->openSettingsIfUnreadable());
    EXPECT_EQ(f.server->bookmarksDate(), std::nullopt);
    const QList<Message> pushed = f.sent();
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(as<msg::BookmarkSource>(pushed[0])->value, source(QStringLiteral("safari"), false));

    f.refreshAndSettle(); // still unreadable, but the request was used up
    EXPECT_EQ(guides, 1);
    EXPECT_EQ(f.fakes.settingsPanesOpened->size(), 1);
}

TEST(BookmarkFlow, AnImportOfAReadableBrowserOnlyDisarms)
{
    Flow f(Browser::chrome);
    int guides = 0;
    f.server->setShowBookmarkImportGuide([&] { ++guides; });
    f.server->importBookmarks(QStringLiteral("chrome"));
    // The import armed the request as well; the readable result clears it without opening
    // anything.
    f.settle();
    EXPECT_FALSE(f.server->openSettingsIfUnreadable());
    EXPECT_EQ(guides, 0);
    EXPECT_EQ(f.server->bookmarks(), treeA);
}

TEST(BookmarkFlow, ImportsOfUnknownOrMissingBrowsersAreIgnored)
{
    Flow f(Browser::safari);
    f.fakes.bookmarks->setInstalled({Browser::safari});
    // Gives the server a tree and leaves the request cleared, so that the loop below starts from a
    // settled state.
    f.server->importBookmarks(QStringLiteral("safari"));
    f.settle();
    f.sent();
    f.server->setOpenSettingsIfUnreadable(true); // armed, as by an earlier request
    const int reads = f.fakes.bookmarks->reads();

    // Names must match exactly, case included, and the browser must be installed. The empty string
    // is an unknown name and is ignored, unlike a missing name, which chooses none.
    for (const char *name : {"Safari", "CHROME", "firefox", "", "chrome"}) { // chrome is not installed
        f.server->importBookmarks(QString::fromLatin1(name));
        EXPECT_EQ(f.server->bookmarkBrowser(), Browser(Browser::safari)) << name;
        // An ignored import must not use up a request that is still waiting for its read.
        EXPECT_TRUE(f.server->openSettingsIfUnreadable()) << name;
    }
    f.settle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), reads);
    EXPECT_TRUE(f.sent().isEmpty());
}

TEST(BookmarkFlow, AnImportWithoutANameDisarmsAndChoosesNone)
{
    Flow f(Browser::chrome);
    f.refreshAndSettle();
    f.sent();
    f.server->setOpenSettingsIfUnreadable(true);
    // A missing name is a real choice: it clears the request and then acts like choosing none,
    // with the same two messages in the same order.
    f.server->importBookmarks(std::nullopt);
    EXPECT_FALSE(f.server->openSettingsIfUnreadable());
    EXPECT_EQ(f.server->bookmarkBrowser(), std::nullopt);
    EXPECT_FALSE(f.fakes.preferences->contains(prefkey::bookmarkBrowser));
    const QList<Message> pushed = f.sent();
    ASSERT_EQ(pushed.size(), 2);
    EXPECT_TRUE(as<msg::Bookmarks>(pushed[0]));
    EXPECT_EQ(as<msg::BookmarkSource>(pushed[1])->value, source(std::nullopt, true));
}

TEST(BookmarkFlow, SourceMessageAsksForTheInstalledBrowsersEachTime)
{
    Flow f(std::nullopt);
    f.fakes.bookmarks->setInstalled({});
    EXPECT_EQ(as<msg::BookmarkSource>(f.server->bookmarkSourceMessage())->value,
              (BookmarkSource{std::nullopt, {}, true}));
    // The installed set changes without the server being told, so the next message can be right
    // only if it asks the reader again.
    f.fakes.bookmarks->setInstalled({Browser::chrome});
    EXPECT_EQ(as<msg::BookmarkSource>(f.server->bookmarkSourceMessage())->value,
              (BookmarkSource{std::nullopt, {QStringLiteral("chrome")}, true}));
}

TEST(BookmarkFlow, OpensOnlyAddressesOfTheServedTree)
{
    // The links sit inside a folder, so the address has to be looked for among children too.
    Flow f(Browser::chrome, {Date{100}, {Bookmark{"f", "F", {}, {}, treeB}}, true});
    f.refreshAndSettle();
    f.server->openURL("https://elsewhere.example/");
    // Differs from the served address by the final slash alone and is refused: the text must be
    // the same. The next call uses the folder's name, which is not an address.
    f.server->openURL("https://b.example");
    f.server->openURL("F");
    f.server->openURL("https://b.example/");
    EXPECT_EQ(f.fakes.bookmarks->opened(), QStringList{"https://b.example/"});
}

TEST(BookmarkFlow, AReadFinishingAfterTheServerIsGoneDoesNothing)
{
    Flow f(Browser::chrome);
    f.server->refreshBookmarks();
    f.server.reset(); // waits for the read
    // Processes events left behind by the finished read; with its server gone, the result must be
    // dropped.
    f.settle();
    EXPECT_EQ(f.fakes.bookmarks->reads(), 1);
    // Flow still holds the connection, so what was written can be checked after the server is
    // destroyed.
    EXPECT_TRUE(f.connection->written().isEmpty());
}
