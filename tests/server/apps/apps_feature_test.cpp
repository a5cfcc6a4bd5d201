/*
 * Drives an AppsFeature with a fake workspace and an in-memory state, and checks which messages it
 * broadcasts, in what order, and how often it writes usage. The fixture supplies a thread pool, a
 * settable clock, a Seoul day formatter and delays of 100 and 200 ms. Scans and delayed pushes
 * finish later than the call that starts them, so the tests wait with waitUntil for what must
 * arrive and spin past the delay to show that nothing more does. The last test builds its own
 * feature, to destroy it while delayed calls are outstanding.
 */
#include "server/apps/apps_feature.h"
#include "server/apps/installed_app.h"

#include "fakes/fake_workspace.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimeZone>

using namespace kest;

namespace {

// The server's fields in memory, recording every push and every usage write.
struct FakeState : AppsState {
    QList<AppInfo> apps_;
    LaunchDays launchDays_;
    UsageLog usage_;
    bool pending_ = false;
    int usageWrites = 0;
    QList<Message> pushed;

    const QList<AppInfo> &apps() const override { return apps_; }
    void setApps(QList<AppInfo> apps) override { apps_ = std::move(apps); }
    const LaunchDays &launchDays() const override { return launchDays_; }
    void setLaunchDays(LaunchDays days) override { launchDays_ = std::move(days); }
    const UsageLog &usage() const override { return usage_; }
    void setUsage(UsageLog usage) override
    {
        usage_ = std::move(usage);
        ++usageWrites;
    }
    bool usagePending() const override { return pending_; }
    void setUsagePending(bool pending) override { pending_ = pending; }
    void broadcast(const Message &message) override { pushed << message; }

    QStringList pushedNames() const
    {
        QStringList names;
        for (const Message &m : pushed)
            names << caseName(m);
        return names;
    }
};

using test::installed;

struct Fixture {
    Fixture()
    {
            // Given in reverse name order, so Alpha coming first after a scan shows that the
            // feature sorts the list.
            workspace.setInstalled({installed("org.b", "Bravo"), installed("org.a", "Alpha")});
        // org.z runs but is not installed, so a RunningApps message must leave it out.
        workspace.running = {{"org.a", true}, {"org.z", true}};
        feature.days = &days;
        // Reads the member at each call, so a test can move the clock after construction.
        feature.now = [this] { return clock; };
        feature.rescanDelay = std::chrono::milliseconds(100);
        feature.usagePushDelay = std::chrono::milliseconds(200);
    }
    // Runs before the members are destroyed, so no pool task is still at work when they go.
    ~Fixture() { pool.waitForDone(); }

    QThreadPool pool;
    FakeWorkspace workspace;
    FakeState state;
    QVariant preference;
    int preferenceWrites = 0;
    DayKeyFormatter days{QTimeZone("Asia/Seoul")};
    // 03:00 UTC is 12:00 in Seoul, so activations are logged under 2024-03-31.
    QDateTime clock = QDateTime::fromString("2024-03-31T03:00:00Z", Qt::ISODate);
    // Declared last: it refers to the members above, so it must be built after them and destroyed
    // before them.
    AppsFeature feature{state, workspace,
                        UsagePreference{[this] { return preference; },
                                        [this](const QVariant &v) {
                                            preference = v;
                                            ++preferenceWrites;
                                        }},
                        pool, "own.helper"};
};

} // namespace

TEST(AppsFeature, ScanPushesUsageAlwaysAndTheListOnlyWhenItChanged)
{
    Fixture f;
    f.feature.refreshApps();
    ASSERT_TRUE(test::waitUntil([&] { return f.state.pushed.size() >= 3; }));
    EXPECT_EQ(f.state.pushedNames(), (QStringList{"usage", "appList", "runningApps"}));
    ASSERT_EQ(f.state.apps_.size(), 2);
    EXPECT_EQ(f.state.apps_.first().name, "Alpha");
    EXPECT_EQ(std::get<msg::RunningApps>(f.state.pushed.at(2)).bundleIDs, QList<QString>{"org.a"});

    f.state.pushed.clear();
    f.feature.refreshApps();
    ASSERT_TRUE(test::waitUntil([&] { return !f.state.pushed.isEmpty(); }));
    // Leaves time for an unwanted appList or runningApps, which would follow the usage push.
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(f.state.pushedNames(), QStringList{"usage"});
    EXPECT_EQ(f.workspace.iconLookups(), 2); // the second scan drew nothing again
}

TEST(AppsFeature, LaunchPushesRunningAppsAndRescansLaterTerminationOnlyPushes)
{
    Fixture f;
    f.state.apps_ = {{"Alpha", "org.a", {}, {}}};
    f.feature.observeWorkspace();

    f.workspace.terminate();
    EXPECT_EQ(f.state.pushedNames(), QStringList{"runningApps"});
    // Three times the rescan delay, so a scan set off by the termination would have run by now.
    test::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(f.workspace.scans(), 0);

    f.state.pushed.clear();
    f.workspace.launch();
    EXPECT_EQ(f.state.pushedNames(), QStringList{"runningApps"});
    EXPECT_EQ(f.workspace.scans(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return f.state.pushed.size() >= 2; }));
    EXPECT_EQ(f.workspace.scans(), 1);
    // Comparing variant indexes checks the kind of message without its contents. A scan pushes
    // usage first, so this is the rescan's first push.
    EXPECT_EQ(f.state.pushed.at(1).index(), Message(msg::Usage{}).index());
}

TEST(AppsFeature, ActivationsAreEachSavedAndPushedOnceAfterTheFirst)
{
    Fixture f;
    f.feature.observeWorkspace();
    for (const char *id : {"org.a", "org.a", "own.helper", "org.x", "org.a"})
        f.workspace.activate(id);
    f.workspace.activate(""); // an activation nobody can name is ignored

    // Five named activations give five writes to the state and five to the preference; the empty
    // identifier adds none. own.helper is counted like the others.
    EXPECT_EQ(f.state.usageWrites, 5);
    EXPECT_EQ(f.preferenceWrites, 5);
    EXPECT_TRUE(f.state.usagePending());
    EXPECT_TRUE(f.state.pushed.isEmpty());
    EXPECT_EQ(usageFromPreference(f.preference),
              (UsageLog::Counts{{"org.a", {{"2024-03-31", 3}}}, {"org.x", {{"2024-03-31", 1}}}, {"own.helper", {{"2024-03-31", 1}}}}));

    // The push is computed when it leaves: an activation after scheduling is in it.
    f.workspace.activate("org.x");
    ASSERT_TRUE(test::waitUntil([&] { return !f.state.pushed.isEmpty(); }));
    // Longer than the 200 ms push delay, so a second push scheduled by one of the other
    // activations would show.
    test::spin(std::chrono::milliseconds(300));
    ASSERT_EQ(f.state.pushedNames(), QStringList{"usage"});
    EXPECT_FALSE(f.state.usagePending());
    // A score is 1000 for each day of use plus the activations: org.a has one day and three
    // activations, 1000 + 3 = 1003.
    EXPECT_EQ(std::get<msg::Usage>(f.state.pushed.first()).scores,
              (QMap<QString, qint64>{{"org.a", 1003}, {"org.x", 1002}, {"own.helper", 1001}}));
}

TEST(AppsFeature, DelayedCallsOfAGoneFeatureDoNothing)
{
    // These outlive the inner block, so only the feature is gone when the delays run out.
    QThreadPool pool;
    FakeWorkspace workspace;
    FakeState state;
    {
        AppsFeature feature(state, workspace, UsagePreference{}, pool, {});
        feature.rescanDelay = std::chrono::milliseconds(50);
        feature.usagePushDelay = std::chrono::milliseconds(50);
        feature.appsLaunchedOrTerminated(true);
        feature.appActivated("org.a");
    }
    // Drops what the two calls pushed at once; anything found later can come only from a delayed
    // call.
    state.pushed.clear();
    test::spin(std::chrono::milliseconds(300));
    pool.waitForDone();
    EXPECT_EQ(workspace.scans(), 0);
    EXPECT_TRUE(state.pushed.isEmpty());
}
