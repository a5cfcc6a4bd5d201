/*
 * Sends update notices through the real FreedesktopNotifier to a mock notification service on a
 * private bus, and reads the service's call log to see what arrived. Update::announce() returns
 * before the service has answered, so the tests wait for the recorded version to change, or for a
 * fixed time where nothing should happen.
 */
#include "fakes/fake_preferences.h"
#include "platform/linux/freedesktop_notifier.h"
#include "platform/preference_keys.h"
#include "server/update/local_services.h"
#include "server/update/update.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;

TEST(UpdateNoticeOnTheBus, OneNoticePerVersion)
{
    test::NotificationBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    ASSERT_TRUE(bus.startNotificationService());
    FreedesktopNotifier notifier(bus.connection());
    FakePreferences preferences;
    const auto notified = [&] { return preferences.text(QLatin1String(prefkey::updateNotified)); };

    Update::announce(QStringLiteral("1.10"), notifier, preferences);
    ASSERT_TRUE(test::waitUntil([&] { return notified() == QStringLiteral("1.10"); }));
    // The record now holds 1.10, so this call should send nothing; the spin gives a stray one time
    // to reach the log.
    Update::announce(QStringLiteral("1.10"), notifier, preferences);
    test::spin(300ms);
    QStringList calls = bus.notifyCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].contains(QStringLiteral("\"Kestovar Helper 새 버전 1.10\""))) << calls[0].toStdString();
    EXPECT_TRUE(calls[0].contains(QStringLiteral("\"트레이의 Kestovar 아이콘 → 새 버전 받기를 눌러 주세요.\"")));
    EXPECT_TRUE(calls[0].contains(QStringLiteral("\"suppress-sound\": True")));

    Update::announce(QStringLiteral("1.11"), notifier, preferences);
    // The record changes only after delivery, so the log can be read straight away.
    ASSERT_TRUE(test::waitUntil([&] { return notified() == QStringLiteral("1.11"); }));
    calls = bus.notifyCalls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[1].contains(QStringLiteral("\"Kestovar Helper 새 버전 1.11\"")));
    // The number after the application name is Notify's replaces_id: 1 is the id the service gave
    // the first notice.
    EXPECT_TRUE(calls[1].contains(QStringLiteral(" Notify \"Kestovar Helper\" 1 "))) << "replaces the earlier notice";
}

TEST(UpdateNoticeOnTheBus, WithoutANotificationServiceNothingIsRecorded)
{
    test::NotificationBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FreedesktopNotifier notifier(bus.connection());
    FakePreferences preferences;
    // An older version on record makes 1.10 worth announcing, so a record still at 1.9 afterwards
    // shows that the attempt was not counted as delivered.
    preferences.setValue(QLatin1String(prefkey::updateNotified), QStringLiteral("1.9"));
    // granted starts as true so that the refusal has to come from the callback.
    bool answered = false, granted = true;
    notifier.requestAuthorization([&](bool ok) {
        answered = true;
        granted = ok;
    });
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_FALSE(granted);

    Update::announce(QStringLiteral("1.10"), notifier, preferences);
    test::spin(500ms);
    EXPECT_EQ(preferences.text(QLatin1String(prefkey::updateNotified)), QStringLiteral("1.9"));

    // No connection was opened under this name, so Qt gives a disconnected one; the request must
    // still be answered, with a refusal.
    FreedesktopNotifier offline(QDBusConnection(QStringLiteral("not-connected")));
    answered = false;
    offline.requestAuthorization([&](bool ok) {
        answered = true;
        granted = ok;
    });
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_FALSE(granted);
}

} // namespace
} // namespace kest
