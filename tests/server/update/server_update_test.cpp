/*
 * Drives a whole Server through its update check, from a version file served on loopback to the
 * version it offers, the notice it posts and the preference that records the notice. The fixture
 * puts 999.1 on the site and its address into the fake platform, from which each test then builds
 * a Server. The preferences belong to the fixture, so they outlast a Server and can stand for an
 * earlier run.
 */
#include "platform/linux/freedesktop_notifier.h"
#include "platform/preference_keys.h"
#include "server/server.h"
#include "server/server_fixture.h"
#include "server/update/local_services.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;

// The helper here runs a version older than anything the site names.
class ServerUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(site.port(), 0);
        site.setBody(R"({"mac":"999.1"})");
        // Has to be set before a test calls fakes.platform(), since that is where the Server gets
        // the address from.
        fakes.versionFile = Update::versionFile(site.page());
    }
    std::optional<QString> notified() const
    {
        return fakes.preferences->text(QLatin1String(prefkey::updateNotified));
    }

    test::SupportSite site;
    test::FakeServerPlatform fakes;
};

TEST_F(ServerUpdate, FindsTheNewVersionAndAnnouncesItOnce)
{
    Server server(fakes.platform());
    server.updateLoop();
    // The second call must not bring a second notice: one post is expected below.
    server.updateLoop();
    EXPECT_FALSE(server.newVersion()) << "the first check waits for the main thread to be free";
    ASSERT_TRUE(test::waitUntil([&] { return server.newVersion().has_value(); }, 30s));
    EXPECT_EQ(server.newVersion(), QStringLiteral("999.1"));
    ASSERT_EQ(fakes.notifier->posted.size(), 1);
    EXPECT_EQ(fakes.notifier->posted[0].title, QStringLiteral("Kestovar Helper 새 버전 999.1"));
    EXPECT_EQ(notified(), QStringLiteral("999.1"));
}

TEST_F(ServerUpdate, AnAnnouncedVersionIsStillOfferedButNotAnnounced)
{
    fakes.preferences->setValue(QLatin1String(prefkey::updateNotified), QStringLiteral("999.1"));
    Server server(fakes.platform());
    server.updateLoop();
    ASSERT_TRUE(test::waitUntil([&] { return server.newVersion().has_value(); }, 30s));
    // The record is looked at before permission is asked, so a version already announced costs no
    // request.
    EXPECT_EQ(fakes.notifier->authorizationRequests, 0);
    EXPECT_TRUE(fakes.notifier->posted.isEmpty());
}

TEST_F(ServerUpdate, RefusedNoticesLeaveTheRecordAlone)
{
    fakes.notifier->authorised = false;
    Server server(fakes.platform());
    server.updateLoop();
    ASSERT_TRUE(test::waitUntil([&] { return server.newVersion().has_value(); }, 30s));
    // One request was made and refused; the version is still offered, but with no record a later
    // run can announce it.
    EXPECT_EQ(fakes.notifier->authorizationRequests, 1);
    EXPECT_FALSE(notified());
}

// Two runs of the helper against the same site and preferences, notices going to the
// notification service on a private bus: one notice in all.
TEST_F(ServerUpdate, OneNoticePerVersionAcrossRuns)
{
    test::NotificationBus bus;
    ASSERT_TRUE(bus.startNotificationService());
    for (int run = 0; run < 2; ++run) {
        ServerPlatform platform = fakes.platform();
        platform.notifier = std::make_shared<FreedesktopNotifier>(bus.connection());
        Server server(platform);
        server.updateLoop();
        ASSERT_TRUE(test::waitUntil([&] { return server.newVersion().has_value(); }, 30s));
        // In the second run the record is already there and this returns at once, so the spin
        // below is what gives an unwanted notice time to reach the log.
        ASSERT_TRUE(test::waitUntil([&] { return notified() == QStringLiteral("999.1"); }, 10s));
        test::spin(300ms);
    }
    const QStringList calls = bus.notifyCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].contains(QStringLiteral("\"Kestovar Helper 새 버전 999.1\"")));
}

} // namespace
} // namespace kest
