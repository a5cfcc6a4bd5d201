#pragma once

#include "fake_dsm.h"
#include "fakes/fake_notifier.h"
#include "fakes/fake_preferences.h"
#include "fakes/fake_secret_store.h"
#include "fakes/fake_system_log.h"
#include "nas/nas_source.h"
#include "platform/preference_keys.h"
#include "support/wait.h"

#include <QSignalSpy>

#include <memory>

// A monitor over fakes and the stand-in NAS. Its timers are slowed right down (tests start
// refreshes themselves unless they shorten a period), folder-size polls do not wait, and
// the wall clock is the rig's own.
namespace kest::test {

struct NasRig {
    explicit NasRig(bool https = false) : dsm(https) {}

    FakeDsm dsm;
    std::shared_ptr<FakePreferences> preferences = std::make_shared<FakePreferences>();
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<FakeSystemLog> log = std::make_shared<FakeSystemLog>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    NASTimings timings = [] {
        NASTimings t;
        t.refreshPeriod = std::chrono::hours(1);
        t.utilizationPeriod = std::chrono::hours(1);
        t.sizePollWait = std::chrono::milliseconds(0);
        return t;
    }();
    std::optional<QSslConfiguration> tls;
    std::unique_ptr<NASSource> nas;

    // The settings a user saved earlier: address, account and password.
    void configure(const QString &host, const QString &user = QStringLiteral("admin"),
                   const std::optional<QString> &password = QStringLiteral("pw"))
    {
        preferences->setValue(QString::fromLatin1(prefkey::nasHost), host);
        preferences->setValue(QString::fromLatin1(prefkey::nasUser), user);
        if (password)
            secrets->put(QStringLiteral("nas-password"), user, password->toUtf8());
    }
    void configure() { configure(dsm.address()); }

    NASSetup setup()
    {
        NASSetup s;
        s.preferences = preferences;
        s.secrets = secrets;
        s.log = log;
        s.notifier = notifier;
        s.timings = timings;
        s.now = [this] { return now; };
        s.tls = tls;
        return s;
    }

    std::unique_ptr<QSignalSpy> refreshes;

    // Makes the monitor, which refreshes at once when configured.
    NASSource &make()
    {
        refreshes.reset();
        nas.reset();
        nas = std::make_unique<NASSource>(setup());
        refreshes = std::make_unique<QSignalSpy>(nas.get(), &NASSource::refreshFinished);
        return *nas;
    }
    // Waits until `count` refreshes have finished since the monitor was made.
    bool refreshed(int count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return waitUntil([&] { return refreshes->count() >= count; }, timeout);
    }
    // Runs `action`, which starts a refresh, and waits for that refresh to finish.
    template<class Action>
    bool refreshAfter(Action action)
    {
        const int before = refreshes->count();
        action();
        return refreshed(before + 1);
    }
    bool refresh()
    {
        return refreshAfter([&] { nas->start(); });
    }
    // Waits until the keychain calls the monitor asked for so far (saves and removals of
    // tokens included, which nothing awaits) have run: they run in order.
    bool keychainSettled()
    {
        QObject receiver;
        bool answered = false;
        nas->askPasswordStored(QString(), &receiver, [&](bool) { answered = true; });
        return waitUntil([&] { return answered; });
    }

    QStringList noticeTitles() const
    {
        QStringList titles;
        for (const Notice &n : notifier->posted)
            titles.append(n.title);
        return titles;
    }
};

} // namespace kest::test
