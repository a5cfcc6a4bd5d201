/*
 * Checks the same scans and activations through a whole Server: the stored log is loaded at
 * construction, and scan results and usage reach a ready link as written envelope lines. Fake
 * platform services stand in for the workspace and the preferences, and signal spies count the
 * server's change signals. Stored values must be set before the Server is built, and a link must
 * be added before the pushes it is to receive.
 */
#include "fakes/fake_connection.h"
#include "platform/preference_keys.h"
#include "protocol/wire.h"
#include "server/apps/apps_feature.h"
#include "server/apps/installed_app.h"
#include "server/ready_link.h"
#include "server/server.h"
#include "server/server_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace kest;

namespace {

// Puts the link straight into the server. The returned pointer shares the connection, so the test
// can read what was written to it.
std::shared_ptr<FakeConnection> addReadyLink(Server &server)
{
    auto connection = std::make_shared<FakeConnection>();
    test::insertFakeLink(server, connection);
    return connection;
}

// The case names of the envelope lines written to a link, in order.
QStringList casesWritten(const FakeConnection &connection)
{
    QStringList names;
    for (const QByteArray &line : connection.written()) {
        // The searched text is 8 characters long, so at is the first character of the case name: a
        // line holding "msg":{"usage":… gives usage, read up to the next quote.
        const qsizetype at = line.indexOf("\"msg\":{\"") + 8;
        names << QString::fromUtf8(line.mid(at, line.indexOf('"', at) - at));
    }
    return names;
}

using test::installed;

} // namespace

TEST(ServerApps, StartsWithTheStoredLogAndPushesScansToReadyLinks)
{
    test::FakeServerPlatform fakes;
    fakes.preferences->setValue(prefkey::usage, QVariantMap{{"org.a", QVariantMap{{"2000-01-01", 2}}}});
    fakes.workspace->setInstalled({installed("org.b", "B"), installed("org.a", "A")});
    fakes.workspace->running = {{"org.b", true}};
    Server server(fakes.platform());
    // A day far in the past is still there: loading does not prune the log.
    EXPECT_EQ(server.usage().counts, (UsageLog::Counts{{"org.a", {{"2000-01-01", 2}}}}));

    auto link = addReadyLink(server);
    QSignalSpy appsChanged(&server, &Server::appsChanged);
    server.refreshApps();
    ASSERT_TRUE(test::waitUntil([&] { return link->written().size() >= 3; }));
    EXPECT_EQ(casesWritten(*link), (QStringList{"usage", "appList", "runningApps"}));
    EXPECT_EQ(appsChanged.count(), 1);
    EXPECT_EQ(server.runningAppsMessage().bundleIDs, QList<QString>{"org.b"});

    server.refreshApps();
    ASSERT_TRUE(test::waitUntil([&] { return link->written().size() >= 4; }));
    // Time for a second appList or runningApps to appear if the unchanged scan pushed one.
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(casesWritten(*link).mid(3), QStringList{"usage"});
    EXPECT_EQ(appsChanged.count(), 1);
}

TEST(ServerApps, ActivationsSignalUsageOnEveryWriteAndReachThePreference)
{
    test::FakeServerPlatform fakes;
    Server server(fakes.platform());
    server.appsFeature().usagePushDelay = std::chrono::milliseconds(50);
    server.observeApplications();
    auto link = addReadyLink(server);
    QSignalSpy usageChanged(&server, &Server::usageChanged);

    fakes.workspace->activate("org.a");
    fakes.workspace->activate("org.a");
    // The signal comes with each write, while the link gets a single push for both activations.
    EXPECT_EQ(usageChanged.count(), 2);
    EXPECT_TRUE(server.usagePending());
    const std::optional<UsageLog::Counts> stored = usageFromPreference(fakes.preferences->value(prefkey::usage));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value("org.a").first(), 2);

    ASSERT_TRUE(test::waitUntil([&] { return !link->written().isEmpty(); }));
    EXPECT_EQ(casesWritten(*link), QStringList{"usage"});
    EXPECT_FALSE(server.usagePending());
    // One day of use and two activations: 1000 + 2.
    EXPECT_EQ(server.usageMessage().scores.value("org.a"), 1002);
}
