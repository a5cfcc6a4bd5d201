/*
 * Checks two adapters between the app and its sources: one answers setup's permission questions
 * with the help of a calendar store, the other serves the guide's bookmark calls from a Server.
 * Each test changes what the fake or the server holds and looks at what the adapter then answers.
 * The server reads bookmarks on its utility pool, so reads are counted only once that pool is
 * idle.
 */
#include "app/guide/bookmark_access.h"
#include "app/setup/linux_permission_gates.h"
#include "server/server.h"
#include "server/server_fixture.h"
#include "support/wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kest {
namespace {

TEST(LinuxPermissionGates, OnlyTheCalendarIsAGate)
{
    auto calendar = std::make_shared<FakeCalendarStore>();
    LinuxPermissionGates gates(calendar);
    EXPECT_FALSE(gates.calendarGranted());
    calendar->status = CalendarAuthorization::fullAccess;
    EXPECT_TRUE(gates.calendarGranted());
    EXPECT_TRUE(gates.accessibilityTrusted() && gates.musicAutomationAllowed() && gates.locationAuthorized() &&
                gates.diskAccessGranted());
    EXPECT_FALSE(gates.musicRunning());
}

// The guide's forced read reads the file again although its date did not move.
TEST(ServerBookmarkAccess, ReadAgainReadsAnUnchangedFileAndReadabilityFollowsTheServer)
{
    test::FakeServerPlatform fakes;
    fakes.bookmarks = std::make_shared<FakeBookmarkReader>(Browser::chrome);
    const Bookmark page{QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("https://a.example/"), {}, {}};
    fakes.bookmarks->setFiles({Date{100}, {page}, true});
    Server server(fakes.platform());
    ServerBookmarkAccess access(server);
    ASSERT_EQ(access.browser(), Browser::chrome);

    server.refreshBookmarks();
    ASSERT_TRUE(test::waitUntil([&] { return !server.bookmarks().isEmpty(); }));
    // A baseline, so that the checks below hold however many reads the first refresh took.
    const int reads = fakes.bookmarks->reads();
    server.refreshBookmarks();
    ASSERT_TRUE(server.utilityPool().waitForDone(10000));
    EXPECT_EQ(fakes.bookmarks->reads(), reads) << "an unchanged file is not read again";
    access.readAgain();
    ASSERT_TRUE(server.utilityPool().waitForDone(10000));
    EXPECT_EQ(fakes.bookmarks->reads(), reads + 1);

    QSignalSpy changes(&access, &BookmarkAccess::readableChanged);
    // Flipping the current value makes a real change whatever the server started with, so exactly
    // one signal is due.
    server.setChromeReadable(!server.chromeReadable());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(access.readable(), server.chromeReadable());
}

} // namespace
} // namespace kest
