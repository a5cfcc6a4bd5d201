/*
 * Checks that runningAppsMessage keeps the running entries that are both flagged true and
 * installed, in their running order.
 */
#include "server/apps/app_messages.h"

#include <gtest/gtest.h>

using namespace kest;

TEST(AppMessages, RunningAppsAreTheListedRegularOnesInWorkspaceOrder)
{
    const QList<AppInfo> apps = {{"A", "org.a", {}, {}}, {"B", "org.b", {}, {}}, {"C", "org.c", {}, {}}};
    const QList<RunningApp> running = {
        {"org.c", true}, {"org.x", true},  // not in the list
        {"org.b", false},                  // a background process
        {"", true},                        // unidentified
        {"org.a", true}, {"org.c", true},  // a second copy stays
    };
    EXPECT_EQ(runningAppsMessage(apps, running).bundleIDs, (QList<QString>{"org.c", "org.a", "org.c"}));
    // With no installed apps nothing can match, so the message is empty even though apps are
    // running.
    EXPECT_TRUE(runningAppsMessage({}, running).bundleIDs.isEmpty());
}
