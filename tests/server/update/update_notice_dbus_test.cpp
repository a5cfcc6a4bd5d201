#include "fakes/fake_preferences.h"
#include "platform/linux/freedesktop_notifier.h"
#include "platform/preference_keys.h"
#include "support/wait.h"
#include "server/update/update.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

namespace kest {
namespace {

using namespace std::chrono_literals;

// A private session bus with the notification service stood in for by python-dbusmock,
// which logs every call it receives.
class PrivateBus {
public:
    PrivateBus()
    {
        daemon_.start(QStringLiteral("/usr/bin/dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                       QStringLiteral("--address=unix:dir=") + dir_.path()});
        if (daemon_.waitForReadyRead(15000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        name_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(name_);
        for (QProcess *p : {&mock_, &daemon_}) {
            p->kill();
            p->waitForFinished();
        }
    }
    bool startNotificationService()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        mock_.setProcessEnvironment(env);
        mock_.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                     QStringLiteral("notification_daemon"), QStringLiteral("-l"), log()});
        return test::waitUntil(
            [&] { return connection().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")); },
            20s);
    }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(address_, name_); }
    QString address() const { return address_; }
    // The Notify calls the service received, one line each.
    QStringList notifyCalls() const
    {
        QFile file(log());
        file.open(QIODevice::ReadOnly);
        QStringList calls;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.contains(" Notify "))
                calls.append(QString::fromUtf8(line));
        }
        return calls;
    }

private:
    QString log() const { return dir_.filePath(QStringLiteral("calls.log")); }

    QTemporaryDir dir_;
    QProcess daemon_;
    QProcess mock_;
    QString address_;
    QString name_;
};

TEST(UpdateNoticeOnTheBus, OneNoticePerVersion)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    ASSERT_TRUE(bus.startNotificationService());
    FreedesktopNotifier notifier(bus.connection());
    FakePreferences preferences;
    const auto notified = [&] { return preferences.text(QLatin1String(prefkey::updateNotified)); };

    Update::announce(QStringLiteral("1.10"), notifier, preferences);
    ASSERT_TRUE(test::waitUntil([&] { return notified() == QStringLiteral("1.10"); }));
    Update::announce(QStringLiteral("1.10"), notifier, preferences);
    test::spin(300ms);
    QStringList calls = bus.notifyCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].contains(QStringLiteral("\"Kestovar Helper 새 버전 1.10\""))) << calls[0].toStdString();
    EXPECT_TRUE(calls[0].contains(QStringLiteral("\"메뉴 막대의 Kestovar 아이콘 → 새 버전 받기를 눌러 주세요.\"")));
    EXPECT_TRUE(calls[0].contains(QStringLiteral("\"suppress-sound\": True")));

    Update::announce(QStringLiteral("1.11"), notifier, preferences);
    ASSERT_TRUE(test::waitUntil([&] { return notified() == QStringLiteral("1.11"); }));
    calls = bus.notifyCalls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[1].contains(QStringLiteral("\"Kestovar Helper 새 버전 1.11\"")));
    EXPECT_TRUE(calls[1].contains(QStringLiteral(" Notify \"Kestovar Helper\" 1 "))) << "replaces the earlier notice";
}

TEST(UpdateNoticeOnTheBus, WithoutANotificationServiceNothingIsRecorded)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FreedesktopNotifier notifier(bus.connection());
    FakePreferences preferences;
    preferences.setValue(QLatin1String(prefkey::updateNotified), QStringLiteral("1.9"));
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
