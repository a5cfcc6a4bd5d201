#include "nas_rig.h"

#include "fakes/gated_secret_store.h"

#include "platform/linux/freedesktop_notifier.h"
#include "platform/linux/ini_preferences.h"
#include "support/test_daemons.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <thread>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

// The loss title is also how some failure texts begin, so the tests compare it with whole titles
// in a list and not with parts of a text.
const QString lossTitle = QStringLiteral("NAS에 연결하지 못했어요");
const QString returnTitle = QStringLiteral("NAS에 다시 연결됐어요");

// The fixture leaves the monitor unmade. A test calls rig.make() once its scenario is in place,
// because the first refresh starts right then.
struct NasLifecycle : ::testing::Test {
    NasRig rig;
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test waits on a NAS
        // that did not start.
        ASSERT_TRUE(rig.dsm.running());
        rig.configure();
    }
    // Only the system answer is broken: the login before it still succeeds, so the failure comes
    // from a refresh that already had a session. Passing false sets an empty scenario, which also
    // drops anything else a test had set.
    void breakSystemAnswer(bool broken)
    {
        rig.dsm.setScenario(broken ? QJsonObject{{"bodies", QJsonObject{{"SYNO.Core.System.info", "<html>"}}}}
                                   : QJsonObject{});
    }
};

// Five refreshes, three failing and two succeeding, give two notices: only a change of outcome is
// announced, and a failure as the very first outcome counts as one.
TEST_F(NasLifecycle, LossAndReturnAreEachAnnouncedOnce)
{
    breakSystemAnswer(true);
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    ASSERT_TRUE(rig.refresh());
    ASSERT_TRUE(rig.refresh());
    EXPECT_EQ(rig.noticeTitles(), QStringList({lossTitle})) << "the first outcome, a failure, is announced";
    // "<" cannot begin a JSON document, so Qt's parser stops with IllegalValue, whose number is 5.
    const QString failure = QStringLiteral("NAS에 연결하지 못했어요 (QJsonParseError 5: 응답이 JSON이 아니에요)");
    EXPECT_EQ(nas.info()->error, failure);
    EXPECT_EQ(rig.notifier->posted.first().body, rig.dsm.address() + QStringLiteral(" — ") + failure);
    EXPECT_FALSE(nas.loginBlocked()) << "an unreadable body never blocks";
    EXPECT_FALSE(nas.sid().has_value());

    breakSystemAnswer(false);
    ASSERT_TRUE(rig.refresh());
    ASSERT_TRUE(rig.refresh());
    EXPECT_EQ(rig.noticeTitles(), QStringList({lossTitle, returnTitle}));
    EXPECT_EQ(rig.notifier->posted.last().body, rig.dsm.address());
    EXPECT_TRUE(rig.notifier->posted.last().sound);
    EXPECT_TRUE(rig.notifier->posted.last().identifier.startsWith(QStringLiteral("nas-")));
    EXPECT_FALSE(nas.info()->error.has_value());
    // Three failed refreshes log in once each and the first good one logs in again; the fifth
    // refresh reuses that session, so 3 + 1 + 0 = 4.
    EXPECT_EQ(rig.dsm.forms().size(), 4) << "every failed refresh forgets its session";
}

TEST_F(NasLifecycle, AFirstSuccessIsSilentAndAnExpiredSessionLogsInAgain)
{
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    EXPECT_TRUE(rig.notifier->posted.isEmpty());
    // Kept to show later that the new login brought another session id, not the old one again.
    const QString first = *nas.sid();

    // The scenario stays in place for both refreshes below. The first meets the expired session,
    // fails and drops it without logging in again by itself; the second logs in anew, which makes
    // two logins in all.
    rig.dsm.setScenario({{"expire", 1}});
    ASSERT_TRUE(rig.refresh());
    EXPECT_EQ(nas.info()->error, QStringLiteral("NAS 로그인이 끊겼어요"));
    EXPECT_FALSE(nas.loginBlocked());
    ASSERT_TRUE(rig.refresh());
    EXPECT_FALSE(nas.info()->error.has_value());
    EXPECT_NE(nas.sid(), first);
    EXPECT_EQ(rig.dsm.forms().size(), 2);
    EXPECT_EQ(rig.noticeTitles(), QStringList({lossTitle, returnTitle}));
}

// A wrong password tried on every tick would only be refused again, so a refusal blocks further
// refreshes, whether the timer or start() asks for them.
TEST_F(NasLifecycle, ARefusedLoginStopsRefreshesUntilTheUserActs)
{
    rig.dsm.setScenario({{"refuseLogin", 400}});
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    // Ticking only now: a tick during the first refresh would start a second one.
    nas.timer()->start(std::chrono::milliseconds(100));
    EXPECT_EQ(nas.info()->error, QStringLiteral("NAS 아이디나 비밀번호가 틀려요 (설정에서 다시 저장하면 다시 시도)"));
    EXPECT_TRUE(nas.loginBlocked());
    // Counts requests of every kind, so a blocked refresh that merely probed the address would
    // show up too.
    const int sent = rig.dsm.requests().size();
    nas.start(); // as the hub does when a tablet newly wants "nas"
    spin(std::chrono::milliseconds(500)); // several timer ticks
    EXPECT_EQ(rig.dsm.requests().size(), sent);
    EXPECT_EQ(rig.noticeTitles(), QStringList({lossTitle}));

    rig.dsm.setScenario({});
    // The same address and account with an empty password change nothing in the settings, yet the
    // save itself lifts the block.
    ASSERT_TRUE(rig.refreshAfter([&] { nas.save(rig.dsm.address(), QStringLiteral("admin"), QString()); }));
    EXPECT_FALSE(nas.loginBlocked());
    EXPECT_FALSE(nas.info()->error.has_value());
}

// The NAS holds its answer for 2 s against a limit of 300 ms, so the login ends with no verdict on
// the password. Unlike a refusal, that must leave the next refresh free to try again.
TEST_F(NasLifecycle, ATransportFailureOfTheLoginDoesNotBlock)
{
    rig.timings.loginTimeout = std::chrono::milliseconds(300);
    rig.dsm.setScenario({{"delay", QJsonObject{{"SYNO.API.Auth.login", 2}}}});
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());
    EXPECT_FALSE(nas.loginBlocked());
    // Qt ends a request that is cut off with OperationCanceledError, which is 5; the text in the
    // notice names the timeout.
    EXPECT_EQ(nas.info()->error,
              QStringLiteral("NAS에 연결하지 못했어요 (QNetworkReply 5: 요청 시간이 초과됐어요)"));
    rig.dsm.setScenario({});
    ASSERT_TRUE(rig.refresh());
    EXPECT_FALSE(nas.info()->error.has_value());
}

// A refresh that began before a save and ends after it belongs to settings that no longer
// hold: nothing of it is applied, the effects of its login included (a block, the two-step
// state, the device token, a notice).
TEST(NasLateRefresh, ARefreshOverTakenByASaveChangesNothing)
{
    struct Case {
        const char *name;
        QJsonObject firstLogin; // how the NAS answers the late login
        bool startsWithCode;    // the late refresh was started by a two-step code
    };
    // The rows differ in what the late login would do if it were applied: block the monitor, ask
    // for a code and drop the token, or store a new token.
    const Case cases[] = {
        {"refused", {{"refuseLogin", 400}}, false},
        {"answered with no object", {{"loginBody", "[]"}}, false},
        {"code asked for, token dropped", {{"twoStep", true}}, false},
        {"token issued", {{"twoStep", true}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NasRig rig;
        ASSERT_TRUE(rig.dsm.running());
        rig.configure();
        // A known token is stored first, so that a late answer that drops or replaces it can be
        // seen.
        rig.secrets->put(QStringLiteral("nas-token"), QStringLiteral("did-admin"), "OLD-TOKEN");
        QJsonObject late = c.firstLogin;
        late.insert(QStringLiteral("delay"), QJsonObject{{"SYNO.API.Auth.login", 0.5}});
        QByteArray tokenBefore = "OLD-TOKEN";
        qsizetype noticesBefore = 0;
        qsizetype loginsBefore = 0;
        if (c.startsWithCode) {
            // The NAS asked for a code; the user gives one.
            rig.dsm.setScenario(c.firstLogin);
            NASSource &nas = rig.make();
            ASSERT_TRUE(rig.refreshed());
            ASSERT_TRUE(rig.keychainSettled());
            ASSERT_TRUE(nas.needsOTP());
            // The first refresh was not late, so what it did to the token stands. The value is
            // read again here, after the keychain has settled, and becomes the one the late login
            // must not change.
            tokenBefore = rig.secrets->value(QStringLiteral("nas-token"), QStringLiteral("did-admin"));
            noticesBefore = rig.notifier->posted.size();
            loginsBefore = rig.dsm.forms().size();
            rig.dsm.setScenario(late);
            // A full code starts a refresh by itself, and its login is the one that answers late.
            nas.submitOTP(QStringLiteral("123456"));
        } else {
            rig.dsm.setScenario(late);
            rig.make();
        }
        NASSource &nas = *rig.nas;
        // The save must come after the late login has reached the NAS. A save made earlier would
        // overtake the refresh before it sent anything, and the case would test nothing.
        ASSERT_TRUE(waitUntil([&] { return rig.dsm.forms().size() == loginsBefore + 1; }));

        // The user saves while that login waits; the NAS now takes the password alone.
        rig.dsm.setScenario({});
        ASSERT_TRUE(rig.refreshAfter([&] { nas.save(rig.dsm.address(), QStringLiteral("admin"), QString()); }));
        // Both logins must be answered, the late one and the one after the save. With a code, one
        // login came before them, so the count is 1 + 2 = 3; without one it is 2.
        ASSERT_TRUE(waitUntil([&] { return rig.dsm.lines({QStringLiteral("ANSWERED SYNO.API.Auth.login")}).size() == loginsBefore + 2; }));
        // One more refresh: the late answer, written before it began, has been read by its end.
        ASSERT_TRUE(rig.refresh());
        ASSERT_TRUE(rig.keychainSettled());

        EXPECT_FALSE(nas.loginBlocked());
        EXPECT_FALSE(nas.needsOTP());
        EXPECT_FALSE(nas.info()->error.has_value());
        EXPECT_EQ(rig.secrets->value(QStringLiteral("nas-token"), QStringLiteral("did-admin")), tokenBefore);
        // Notices from before the late refresh are skipped, since the refresh that asked for the
        // code may have posted its own.
        EXPECT_FALSE(rig.noticeTitles().mid(noticesBefore).contains(lossTitle));
        // The save's refresh and the extra one make two outcomes, and the refresh that asked for
        // the code adds a third. One more would be the late refresh.
        EXPECT_EQ(rig.refreshes->count(), (c.startsWithCode ? 1 : 0) + 2) << "the late refresh reports no outcome";
    }
}

// A keyring that waits (an unlock prompt, a slow service) holds no window: the password is
// saved, and read back by the login, off the main thread, in that order.
TEST_F(NasLifecycle, ASlowKeyringIsWaitedForOffTheMainThread)
{
    // The stored password is still "pw", so the first login is refused and only the save below can
    // bring a good one.
    rig.dsm.setScenario({{"password", "new pw"}});
    auto keyring = std::make_shared<GatedSecretStore>(rig.secrets);
    NASSetup setup = rig.setup();
    setup.secrets = keyring;
    NASSource nas(setup);
    // The refresh began in the constructor, before the spy was connected. Its outcome arrives
    // through the event loop, so the spy still counts it.
    QSignalSpy refreshes(&nas, &NASSource::refreshFinished);
    ASSERT_TRUE(waitUntil([&] { return refreshes.size() == 1; }));
    EXPECT_EQ(nas.info()->error, QStringLiteral("NAS 아이디나 비밀번호가 틀려요 (설정에서 다시 저장하면 다시 시도)"));

    keyring->close();
    nas.save(rig.dsm.address(), QStringLiteral("admin"), QStringLiteral("new pw"));
    // One call waits, the write of the new password; the login's read comes behind it. If the read
    // went first, the login would send "pw" and be refused again.
    ASSERT_TRUE(waitUntil([&] { return keyring->waiting() == 1; }));
    EXPECT_EQ(rig.dsm.forms().size(), 1) << "no login before the keyring answers";
    keyring->open();
    ASSERT_TRUE(waitUntil([&] { return refreshes.size() == 2; }));
    EXPECT_FALSE(nas.info()->error.has_value());
    EXPECT_EQ(rig.dsm.forms().last().value(QStringLiteral("passwd")).toString(), QStringLiteral("new pw"));
    // A keyring call on the main thread would freeze the windows for as long as an unlock prompt
    // stays open.
    EXPECT_FALSE(keyring->calledOnMainThread());
}

TEST_F(NasLifecycle, SettingsAndCodesFromTheWindows)
{
    NASSource &nas = rig.make();
    ASSERT_TRUE(rig.refreshed());

    // An empty password keeps the stored one; names are trimmed of spaces and tabs only.
    ASSERT_TRUE(rig.refreshAfter([&] { nas.save(QStringLiteral(" \t") + rig.dsm.address() + QStringLiteral(" "), QStringLiteral(" admin\t"), QString()); }));
    EXPECT_EQ(nas.host(), rig.dsm.address());
    EXPECT_EQ(nas.user(), QStringLiteral("admin"));
    EXPECT_EQ(rig.preferences->value(QString::fromLatin1(prefkey::nasHost)).toString(), rig.dsm.address());
    EXPECT_EQ(rig.secrets->value(QStringLiteral("nas-password"), QStringLiteral("admin")), "pw");
    EXPECT_TRUE(nas.sid().has_value());

    // Five digits change nothing, nor do three numerals outside the Basic Multilingual Plane
    // (six UTF-16 units); six of them are a code, and so is "12 34 56".
    nas.submitOTP(QStringLiteral("12-345"));
    // Each of these numerals takes two UTF-16 units. Counting units would take three of them for a
    // six-digit code, so the check has to count characters.
    const QString threeWide = QString::fromUcs4(U"\U0001D7D9\U0001D7DA\U0001D7DB");
    nas.submitOTP(threeWide);
    EXPECT_FALSE(nas.pendingOTP().has_value());
    ASSERT_TRUE(rig.refreshAfter([&] { nas.submitOTP(threeWide + threeWide); }));
    // The numerals are sent as typed, not turned into ASCII digits.
    EXPECT_EQ(rig.dsm.forms().last().value(QStringLiteral("otp_code")).toString(), threeWide + threeWide);
    // The login is held for a second so that the state right after submitOTP() can be seen before
    // a new session replaces it.
    rig.dsm.setScenario({{"delay", QJsonObject{{"SYNO.API.Auth.login", 1}}}});
    nas.submitOTP(QStringLiteral("12 34 56"));
    // The old session is dropped at once. A refresh that reused it would not log in, and the code
    // would never be sent.
    EXPECT_FALSE(nas.sid().has_value());
    // The first refresh, the save, the wide code and this one have each logged in once.
    ASSERT_TRUE(waitUntil([&] { return rig.dsm.forms().size() == 4; }));
    EXPECT_EQ(rig.dsm.forms().last().value(QStringLiteral("otp_code")).toString(), QStringLiteral("123456"));
    ASSERT_TRUE(rig.refreshed(4));

    // An address of spaces alone unconfigures the monitor, which forgets its record.
    nas.save(QStringLiteral("   "), QStringLiteral("admin"), QStringLiteral("new password"));
    EXPECT_FALSE(nas.configured());
    EXPECT_FALSE(nas.info().has_value());
    // The password is stored even though the address is gone, and it is written off the main
    // thread, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return rig.secrets->value(QStringLiteral("nas-password"), QStringLiteral("admin")) == "new password"; }));
}

TEST(NasState, SettingsAreReadWithTheirTypesFromARealSettingsFile)
{
    // The writer is destroyed at the end of the inner block, before a second store opens the same
    // folder.
    QTemporaryDir config;
    {
        IniPreferences written(config.path(), QString::fromLatin1(IniPreferences::helperDomain));
        written.setValue(QString::fromLatin1(prefkey::nasHost), QStringLiteral(" "));
        // One value of the wrong type rejects the whole map: "a" is a good integer, but it is not
        // kept without "b".
        written.setValue(QString::fromLatin1(prefkey::nasShareSizes),
                         QVariantMap{{"a", qint64(5)}, {"b", QStringLiteral("6")}});
        // A date written as text is not taken for a date and time, so the sizes count as having no
        // time of measurement.
        written.setValue(QString::fromLatin1(prefkey::nasShareSizesAt), QStringLiteral("2026-01-01"));
    }
    NasRig rig;
    rig.preferences.reset();
    auto preferences = std::make_shared<IniPreferences>(config.path(), QString::fromLatin1(IniPreferences::helperDomain));
    NASSetup setup = rig.setup();
    setup.preferences = preferences;
    NASSource nas(setup);
    // Reading keeps the address as stored; trimming is done by save().
    EXPECT_EQ(nas.host(), QStringLiteral(" "));
    EXPECT_FALSE(nas.configured()) << "no account";
    EXPECT_TRUE(nas.shareSizes().isEmpty()) << "one value that is not an integer";
    EXPECT_FALSE(nas.shareSizesAt().has_value());
    EXPECT_FALSE(nas.info().has_value());

    // An int and a qint64 are both accepted as sizes.
    preferences->setValue(QString::fromLatin1(prefkey::nasShareSizes), QVariantMap{{"a", qint64(5)}, {"b", 6}});
    // A valid date with a null QTime becomes midnight in Qt, so this is a valid moment.
    preferences->setValue(QString::fromLatin1(prefkey::nasShareSizesAt), QDateTime(QDate(2026, 1, 1), QTime(), Qt::UTC));
    NASSource reread(setup);
    EXPECT_EQ(reread.shareSizes(), (QMap<QString, qint64>{{"a", 5}, {"b", 6}}));
    EXPECT_EQ(reread.shareSizesAt(), QDateTime(QDate(2026, 1, 1), QTime(), Qt::UTC));
}

// The whole road with real peers: the settings file, the stand-in NAS and a notification
// service on a private bus. No secret may reach the settings file, and no shown text may
// hold a session id or a password.
TEST(NasLifecycleReal, NoticesReachTheServiceAndNoSecretReachesTheSettings)
{
    // Declared first and so destroyed last: the mock service and the notifier's connection both
    // depend on this bus.
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    DbusMock notifications(bus, QStringLiteral("org.freedesktop.Notifications"),
                           {QStringLiteral("--session"), QStringLiteral("-t"), QStringLiteral("notification_daemon")});
    ASSERT_TRUE(notifications.start());

    QTemporaryDir config;
    NasRig rig;
    ASSERT_TRUE(rig.dsm.running());
    // "+", "&", "%", "=", the space and the Korean letters all change meaning or bytes in a form
    // body. If they were encoded wrongly, the NAS would read another password and refuse the
    // login.
    const QString password = QStringLiteral("a+b& c%=비번");
    // Two failures are set up: the first refresh stops at the request for a code, and the second
    // logs in with it but gets a system answer that is not JSON.
    rig.dsm.setScenario({{"password", password}, {"twoStep", true}, {"bodies", QJsonObject{{"SYNO.Core.System.info", "x"}}}});
    NASSetup setup = rig.setup();
    setup.preferences = std::make_shared<IniPreferences>(config.path(), QString::fromLatin1(IniPreferences::helperDomain));
    setup.notifier = std::make_shared<FreedesktopNotifier>(bus.connect(QStringLiteral("nas-test")));
    rig.preferences.reset();
    NASSource nas(setup);
    QStringList shown;
    QObject::connect(&nas, &NASSource::infoChanged, [&] {
        if (nas.info() && nas.info()->error)
            shown.append(*nas.info()->error);
    });
    QSignalSpy refreshes(&nas, &NASSource::refreshFinished);

    nas.save(rig.dsm.address(), QStringLiteral("admin"), password);
    ASSERT_TRUE(waitUntil([&] { return refreshes.count() == 1; }));
    EXPECT_TRUE(nas.needsOTP());
    nas.submitOTP(QStringLiteral("123456"));
    ASSERT_TRUE(waitUntil([&] { return refreshes.count() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return rig.secrets->contains(QStringLiteral("nas-token"), QStringLiteral("did-admin")); }));
    EXPECT_TRUE(rig.secrets->contains(QStringLiteral("nas-token"), QStringLiteral("did-admin")));
    // The system answer is good again but two-step login stays on, and no code is given. The third
    // refresh therefore has to get in with the device token stored by the second.
    rig.dsm.setScenario({{"password", password}, {"twoStep", true}});
    nas.start();
    ASSERT_TRUE(waitUntil([&] { return refreshes.count() == 3; }));
    EXPECT_FALSE(nas.info()->error.has_value());

    // Three refreshes give two notices, one loss for the two failures and one return. They reach
    // the service over the bus, so they are waited for.
    ASSERT_TRUE(waitUntil([&] { return notifications.calls(QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("Notify")).size() == 2; }));
    const QList<QVariantList> calls = notifications.calls(QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("Notify"));
    // In the arguments of Notify, index 3 is the summary and index 4 the body.
    EXPECT_EQ(calls.at(0).value(3).toString(), lossTitle);
    EXPECT_TRUE(calls.at(0).value(4).toString().contains(QStringLiteral(" — ")));
    EXPECT_EQ(calls.at(1).value(3).toString(), returnTitle);

    // Without a shown text, the loop below would pass without checking anything.
    ASSERT_FALSE(shown.isEmpty());
    for (const QString &text : shown) {
        EXPECT_FALSE(text.contains(QStringLiteral("_sid"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("passwd"))) << text.toStdString();
    }
    const QStringList secrets{password, QStringLiteral("123456"), QString::fromUtf8(rig.secrets->value(QStringLiteral("nas-token"), QStringLiteral("did-admin"))),
                              *nas.sid()};
    QDirIterator files(config.path(), QDir::Files, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        ++read;
        // Finding the address key shows that this is the settings file and that the save has
        // reached it; an empty file would hold no secret either.
        EXPECT_TRUE(text.contains(QStringLiteral("nasHost")));
        for (const QString &secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
    }
    // Exactly one file was read, so the checks above did run and no second file was left beside
    // it.
    EXPECT_EQ(read, 1);
    for (const QVariantList &call : calls)
        for (const QString &secret : secrets)
            EXPECT_FALSE(call.value(4).toString().contains(secret));
}

// A notification service that reads bodies as markup gets "&", "<" and ">" escaped, so an
// address and a failure text show as written; one that reads plain text gets them as they are.
TEST(NasLifecycleReal, NoticeBodiesAreEscapedForAServiceThatReadsMarkup)
{
    const QString host = QStringLiteral("<nas>&1");
    const QString text = QStringLiteral("<nas>&1 — NAS 주소에 닿지 않아요 (<nas>&1)");
    const QString escaped = QStringLiteral("&lt;nas&gt;&amp;1 — NAS 주소에 닿지 않아요 (&lt;nas&gt;&amp;1)");
    // The same notice goes to a service that announces body-markup and to one that does not; only
    // the first may get the escaped text.
    for (const auto &[capabilities, body] : {std::pair{"body body-markup", escaped}, std::pair{"body", text}}) {
        SCOPED_TRACE(capabilities);
        PrivateBus bus;
        ASSERT_TRUE(bus.start());
        DbusMock notifications(bus, QStringLiteral("org.freedesktop.Notifications"),
                               {QStringLiteral("--session"), QStringLiteral("-t"), QStringLiteral("notification_daemon"),
                                QStringLiteral("-p"), QStringLiteral("{\"capabilities\": \"%1\"}").arg(QLatin1String(capabilities))});
        ASSERT_TRUE(notifications.start());
        NasRig rig;
        rig.configure(host); // no address: a loss notice at once, nothing sent
        NASSetup setup = rig.setup();
        setup.notifier = std::make_shared<FreedesktopNotifier>(bus.connect(QStringLiteral("nas-markup")));
        NASSource nas(setup);
        const auto notices = [&] {
            return notifications.calls(QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("Notify"));
        };
        ASSERT_TRUE(waitUntil([&] { return notices().size() == 1; }));
        EXPECT_EQ(notices().first().value(3).toString(), lossTitle);
        EXPECT_EQ(notices().first().value(4).toString(), body);
    }
}

} // namespace

namespace {

// The monitor is destroyed at two points where a task is suspended: while a request is unanswered
// and during the pause between two polls.
TEST(NasTeardown, DestroyingTheMonitorMidRequestEndsItsTasksQuietly)
{
    NasRig rig;
    ASSERT_TRUE(rig.dsm.running());
    rig.configure();
    rig.dsm.setScenario({{"delay", QJsonObject{{"SYNO.Core.System.info", 1}}},
                         {"shares", QJsonArray{QJsonObject{{"name", "a"}}, QJsonObject{{"name", "b"}}}},
                         {"dirSize", QJsonObject{{"/a", QJsonObject{{"polls", -1}}}}}});
    rig.timings.sizePollWait = std::chrono::milliseconds(200);
    rig.make();
    // The "&" ends the API name, so requests to longer names such as SYNO.Core.System.Utilization
    // are not counted.
    ASSERT_TRUE(waitUntil([&] { return rig.dsm.count(QStringLiteral("SYNO.Core.System&")) == 1; }));
    rig.nas.reset(); // a refresh waits for the NAS
    // Longer than the 1 s delay, so the NAS's answer falls due while the monitor is already gone.
    spin(std::chrono::milliseconds(1200));

    // With polls at -1 the size of "/a" is not finished, so the measurement goes on polling until
    // the monitor is destroyed.
    rig.dsm.setScenario({{"shares", QJsonArray{QJsonObject{{"name", "a"}}, QJsonObject{{"name", "b"}}}},
                         {"dirSize", QJsonObject{{"/a", QJsonObject{{"polls", -1}}}}}});
    rig.make();
    ASSERT_TRUE(rig.refreshed());
    ASSERT_TRUE(waitUntil([&] { return rig.dsm.count(QStringLiteral("method=status")) >= 1; }));
    rig.nas.reset(); // a measurement pauses between two polls
    const int polls = rig.dsm.count(QStringLiteral("method=status"));
    // Three pauses of 200 ms: a measurement that outlived its monitor would have sent more status
    // requests by now.
    spin(std::chrono::milliseconds(600));
    EXPECT_EQ(rig.dsm.count(QStringLiteral("method=status")), polls);
}

// The monitor goes while its login waits for the keyring: the keyring's answer, when it
// comes, reaches nothing, and the task ends without touching the monitor.
TEST(NasTeardown, DestroyingTheMonitorWhileTheKeyringAnswersEndsItsTasksQuietly)
{
    NasRig rig;
    ASSERT_TRUE(rig.dsm.running());
    rig.configure();
    auto keyring = std::make_shared<GatedSecretStore>(rig.secrets);
    // Closed with no kind named, the store holds back whichever read the login makes first.
    keyring->close();
    NASSetup setup = rig.setup();
    setup.secrets = keyring;
    auto nas = std::make_unique<NASSource>(setup);
    ASSERT_TRUE(waitUntil([&] { return keyring->waiting() == 1; }));
    // The monitor's destructor waits for the call that runs; the keyring answers meanwhile.
    std::thread answer([&] {
        // The pause lets the destructor below begin first, so that the answer arrives while it is
        // waiting.
        QThread::msleep(100);
        keyring->open();
    });
    // This blocks the main thread until the running keyring call returns, which is why open() has
    // to come from another thread; called after this line, it would never be reached.
    nas.reset();
    // A std::thread that is still joinable when destroyed ends the program, and this one uses the
    // keyring by reference.
    answer.join();
    spin(std::chrono::milliseconds(100));
    // The keyring did answer, but no login was sent with what it gave.
    EXPECT_TRUE(rig.dsm.forms().isEmpty());
}

} // namespace
