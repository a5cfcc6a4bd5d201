#include "nas_rig.h"

#include "fakes/gated_secret_store.h"

#include <QJsonArray>
#include <QSet>

#include <functional>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

// Work of the monitor that began before a save and ends after it: a refresh's probe,
// keychain reads and snapshot, a load poll and a folder-size measurement. The save moves
// the settings on; what the late work brings back belongs to settings that no longer hold.
namespace late_work {

const QString lossNotice = QStringLiteral("NAS에 연결하지 못했어요");

// The same stand-in NAS under another address text, as a user who adds the scheme types it.
QString otherAddress(const NasRig &rig)
{
    return QStringLiteral("http://") + rig.dsm.address();
}

// The monitor reads an answer soon after the NAS wrote it; nothing may follow from a late
// one, and nothing marks that it was read and dropped.
void settle()
{
    spin(std::chrono::milliseconds(1000));
}

int answered(const NasRig &rig, const QString &what)
{
    return rig.dsm.lines({QStringLiteral("ANSWERED ") + what}).size();
}

QJsonObject delayed(QJsonObject scenario, const char *what, double seconds)
{
    scenario.insert(QStringLiteral("delay"), QJsonObject{{QString::fromLatin1(what), seconds}});
    return scenario;
}

QJsonArray sharesNamed(const QStringList &names)
{
    QJsonArray shares;
    for (const QString &name : names)
        shares.append(QJsonObject{{"name", name}, {"vol_path", "/volume1"}});
    return shares;
}

// The refresh's own steps: its probe and its snapshot (the failure it ends with, and the
// share list it would measure) are stale once a save came in between.
TEST(NasLateRefresh, AProbeOrSnapshotOverTakenByASaveChangesNothing)
{
    struct Case {
        const char *name;
        const char *stalled; // the late request, as the stand-in NAS logs it once answered
        const char *sent;    // what its request line holds
        QJsonObject late;    // how the NAS answers it
    };
    const Case cases[] = {
        {"probe", "probe", "/webapi/query.cgi", delayed({}, "probe", 1)},
        {"snapshot that fails", "SYNO.Core.System.info", "api=SYNO.Core.System&",
         delayed({{"bodies", QJsonObject{{"SYNO.Core.System.info", "<html>"}}}}, "SYNO.Core.System.info", 1)},
        {"share list to measure", "SYNO.Core.Share.list", "api=SYNO.Core.Share&",
         delayed({{"shares", sharesNamed({"old-a", "old-b"})}}, "SYNO.Core.Share.list", 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NasRig rig;
        ASSERT_TRUE(rig.dsm.running());
        rig.configure();
        rig.dsm.setScenario(c.late);
        NASSource &nas = rig.make();
        const QString stalled = QString::fromLatin1(c.stalled);
        const int before = answered(rig, stalled);
        ASSERT_TRUE(waitUntil([&] { return rig.dsm.count(QString::fromLatin1(c.sent)) == 1; }))
            << "waited for the late request to reach the NAS";

        // The new NAS lists one share, which is never measured.
        rig.dsm.setScenario({{"shares", QJsonArray{QJsonObject{{"name", "new"}, {"vol_path", "/volume3"}}}}});
        ASSERT_TRUE(rig.refreshAfter([&] { nas.save(otherAddress(rig), QStringLiteral("admin"), QString()); }));
        ASSERT_TRUE(waitUntil([&] { return answered(rig, stalled) == before + 2; }, std::chrono::seconds(10)))
            << "waited for the late answer";
        settle();

        EXPECT_EQ(nas.activeHost(), otherAddress(rig)) << "the new refresh talks to the address saved";
        EXPECT_TRUE(nas.sid().has_value());
        EXPECT_FALSE(nas.info()->error.has_value());
        EXPECT_FALSE(rig.noticeTitles().contains(lossNotice));
        EXPECT_EQ(rig.refreshes->count(), 1) << "the late refresh reports no outcome";
        EXPECT_EQ(nas.shareVolumes(), (QMap<QString, QString>{{"new", "3"}}));
        EXPECT_FALSE(nas.measuringShares());
        EXPECT_EQ(rig.dsm.count(QStringLiteral("SYNO.FileStation.DirSize")), 0);
    }
}

// The login's keychain reads: a refresh whose read of the password or of the device token
// is answered after a save stops there. Otherwise it would use up the two-step code just
// typed, or send the old account's password to the address saved.
TEST(NasLateRefresh, AKeychainReadOverTakenByASaveEndsTheLogin)
{
    struct Case {
        const char *name;
        const char *heldKind; // the keyring answers reads of this kind late
        bool typesCode;       // the user types a two-step code before saving
        QString user;         // the account saved
    };
    const Case cases[] = {
        {"password", "nas-password", true, QStringLiteral("admin")},
        {"device token", "nas-token", false, QStringLiteral("other")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NasRig rig;
        ASSERT_TRUE(rig.dsm.running());
        rig.configure();
        rig.dsm.setScenario({{"twoStep", true}});
        auto keyring = std::make_shared<GatedSecretStore>(rig.secrets);
        keyring->close(QString::fromLatin1(c.heldKind));
        NASSetup setup = rig.setup();
        setup.secrets = keyring;
        NASSource nas(setup);
        QSignalSpy refreshes(&nas, &NASSource::refreshFinished);
        ASSERT_TRUE(waitUntil([&] { return keyring->waiting() == 1; })) << "waited for the login's keychain read";

        if (c.typesCode)
            nas.submitOTP(QStringLiteral("123456"));
        const QString password = c.user == QStringLiteral("admin") ? QString() : QStringLiteral("pw2");
        rig.dsm.setScenario({{"twoStep", c.typesCode}, {"account", c.user}, {"password", c.user == QStringLiteral("admin") ? "pw" : "pw2"}});
        nas.save(rig.dsm.address(), c.user, password);
        keyring->open();
        ASSERT_TRUE(waitUntil([&] { return refreshes.count() == 1; })) << "waited for the refresh after the save";

        const QList<QJsonObject> forms = rig.dsm.forms();
        ASSERT_EQ(forms.size(), 1) << "only the login after the save reaches the NAS";
        EXPECT_EQ(forms.first().value(QStringLiteral("account")).toString(), c.user);
        if (c.typesCode)
            EXPECT_EQ(forms.first().value(QStringLiteral("otp_code")).toString(), QStringLiteral("123456"));
        EXPECT_FALSE(nas.info()->error.has_value());
        EXPECT_FALSE(nas.needsOTP());
    }
}

// A load poll answered after a save: the old NAS's load lands neither on the new NAS's
// record nor on the failure record of a new NAS that does not answer.
TEST(NasLateRefresh, ALoadPollOverTakenByASaveIsDropped)
{
    struct Case {
        const char *name;
        QJsonObject newNas;
        int newPolls;              // polls the new NAS answers
        std::optional<double> cpu; // the load shown in the end
    };
    const Case cases[] = {
        {"the new NAS answers", {{"utilization", QJsonObject{{"cpu", QJsonObject{{"user_load", 10}}}}}}, 1, 0.1},
        {"the new NAS fails", {{"bodies", QJsonObject{{"SYNO.Core.System.info", "<html>"}}}}, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NasRig rig;
        ASSERT_TRUE(rig.dsm.running());
        rig.configure();
        rig.dsm.setScenario(delayed({{"utilization", QJsonObject{{"cpu", QJsonObject{{"user_load", 90}}}}}},
                                    "SYNO.Core.System.Utilization.get", 1));
        NASSource &nas = rig.make();
        nas.setTabletLinked(true);
        nas.setMonitoring(true);
        ASSERT_TRUE(rig.refreshed());
        ASSERT_TRUE(waitUntil([&] { return rig.dsm.count(QStringLiteral("SYNO.Core.System.Utilization")) == 1; }))
            << "waited for the load poll after the first refresh";

        rig.dsm.setScenario(c.newNas);
        ASSERT_TRUE(rig.refreshAfter([&] { nas.save(otherAddress(rig), QStringLiteral("admin"), QString()); }));
        const QString poll = QStringLiteral("SYNO.Core.System.Utilization.get");
        ASSERT_TRUE(waitUntil([&] { return answered(rig, poll) == 1 + c.newPolls; }, std::chrono::seconds(10)))
            << "waited for the late poll's answer";
        settle();

        EXPECT_EQ(nas.info()->error.has_value(), !c.cpu.has_value());
        EXPECT_EQ(nas.info()->cpu, c.cpu);
    }
}

// The load of the NAS saved over is not shown for the one saved: the new record has no
// load until the new NAS's own poll answers.
TEST(NasLateRefresh, TheLoadOfTheNasSavedOverIsNotCarriedToTheNewOne)
{
    NasRig rig;
    ASSERT_TRUE(rig.dsm.running());
    rig.configure();
    rig.dsm.setScenario({{"utilization", QJsonObject{{"cpu", QJsonObject{{"user_load", 90}}}}}});
    NASSource &nas = rig.make();
    nas.setTabletLinked(true);
    nas.setMonitoring(true);
    ASSERT_TRUE(rig.refreshed());
    ASSERT_TRUE(waitUntil([&] { return nas.info() && nas.info()->cpu == 0.9; }, std::chrono::seconds(10)))
        << "waited for the first NAS's load";

    // The new NAS holds its poll back, so the record its refresh makes is seen alone.
    rig.dsm.setScenario(delayed({}, "SYNO.Core.System.Utilization.get", 3));
    ASSERT_TRUE(rig.refreshAfter([&] { nas.save(otherAddress(rig), QStringLiteral("admin"), QString()); }));
    ASSERT_TRUE(nas.info().has_value());
    EXPECT_FALSE(nas.info()->error.has_value());
    EXPECT_EQ(nas.info()->cpu, std::nullopt);
}

// A measurement that waits (for its start, a status answer or between two polls) when a
// save names another NAS sends nothing more and writes nothing for the old names: the new
// NAS measures its own shares at once, from an empty cache.
TEST(NasLateRefresh, AMeasurementOverTakenByASaveToAnotherNasStops)
{
    struct Case {
        const char *name;
        QJsonObject oldSizes;
        const char *stalled; // "" when the measurement waits between two polls
        std::chrono::milliseconds pollWait;
    };
    const Case cases[] = {
        {"folder started",
         {{"/old-a", QJsonObject{{"noTaskId", true}}}, {"/old-b", QJsonObject{{"polls", 0}, {"size", 9}}}},
         "SYNO.FileStation.DirSize.start", std::chrono::milliseconds(0)},
        {"size asked for", {{"/old-a", QJsonObject{{"polls", 0}, {"size", 9}}}}, "SYNO.FileStation.DirSize.status",
         std::chrono::milliseconds(0)},
        {"between two polls", {{"/old-a", QJsonObject{{"polls", -1}}}}, "", std::chrono::milliseconds(2000)},
    };
    const QStringList oldNames{"old-a", "old-b"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NasRig rig;
        ASSERT_TRUE(rig.dsm.running());
        rig.configure();
        rig.timings.sizePollWait = c.pollWait;
        // Sizes of an earlier measurement, too old to be used.
        rig.preferences->setValue(QString::fromLatin1(prefkey::nasShareSizes), QVariantMap{{"old-a", qint64(1)}});
        rig.preferences->setValue(QString::fromLatin1(prefkey::nasShareSizesAt), rig.now.addDays(-1));
        QJsonObject old{{"shares", sharesNamed(oldNames)}, {"dirSize", c.oldSizes}};
        const QString stalled = QString::fromLatin1(c.stalled);
        if (!stalled.isEmpty())
            old = delayed(old, c.stalled, 1);
        rig.dsm.setScenario(old);
        NASSource &nas = rig.make();
        ASSERT_TRUE(rig.refreshed());
        ASSERT_TRUE(nas.measuringShares());
        // The request the measurement waits for has reached the NAS, or, between two polls,
        // the start was answered: the first poll follows a pause later.
        ASSERT_TRUE(waitUntil([&] {
            return stalled.isEmpty() ? answered(rig, QStringLiteral("SYNO.FileStation.DirSize.start")) == 1
                                     : rig.dsm.count(QStringLiteral("method=") + stalled.section(QLatin1Char('.'), -1)) == 1;
        })) << "waited for the measurement to wait";
        // Time for the monitor to read the start's answer and begin its pause.
        spin(c.pollWait / 4);
        const int requestsBefore = rig.dsm.requests().size();
        QSet<QString> written;
        QObject::connect(&nas, &NASSource::shareSizesChanged, [&] {
            for (const QString &name : nas.shareSizes().keys())
                written.insert(name);
        });

        // The new NAS has shares of its own to measure, answered at once.
        const QStringList newNames{"new-a", "new-b"};
        rig.dsm.setScenario({{"shares", sharesNamed(newNames)},
                             {"dirSize", QJsonObject{{"/new-a", QJsonObject{{"polls", 0}, {"size", 1}}},
                                                     {"/new-b", QJsonObject{{"polls", 0}, {"size", 2}}}}}});
        nas.save(otherAddress(rig), QStringLiteral("admin"), QString());
        EXPECT_FALSE(nas.measuringShares()) << "the old NAS's measurement no longer holds the new one back";
        EXPECT_TRUE(nas.shareSizes().isEmpty());
        EXPECT_FALSE(nas.shareSizesAt().has_value());
        EXPECT_FALSE(rig.preferences->contains(QString::fromLatin1(prefkey::nasShareSizes)));
        EXPECT_FALSE(rig.preferences->contains(QString::fromLatin1(prefkey::nasShareSizesAt)));

        ASSERT_TRUE(rig.refreshed(2));
        ASSERT_TRUE(waitUntil([&] { return nas.shareSizes().size() == 2 && !nas.measuringShares(); },
                              std::chrono::seconds(20)))
            << "waited for the new NAS's measurement";
        // The late request answers (after the new NAS's two), and the old measurement would go
        // on from there; between two polls, its pause ended while the new NAS's two folders
        // each waited one.
        if (!stalled.isEmpty())
            ASSERT_TRUE(waitUntil([&] { return answered(rig, stalled) >= 3; }, std::chrono::seconds(10)))
                << "waited for the late answer";
        settle();

        EXPECT_EQ(nas.shareSizes(), (QMap<QString, qint64>{{"new-a", 1}, {"new-b", 2}}));
        EXPECT_EQ(written, QSet<QString>({"new-a", "new-b"})) << "nothing written for the old names";
        EXPECT_EQ(rig.preferences->value(QString::fromLatin1(prefkey::nasShareSizes)).toMap().keys(), newNames);
        EXPECT_EQ(rig.preferences->value(QString::fromLatin1(prefkey::nasShareSizesAt)).toDateTime(), rig.now);
        EXPECT_FALSE(nas.measuringShares());
        QStringList asked;
        for (const QString &line : rig.dsm.requests().mid(requestsBefore))
            if (line.contains(QStringLiteral("SYNO.FileStation.DirSize")))
                asked.append(line.section(QStringLiteral("method="), 1).section(QLatin1Char('&'), 0, 0));
        EXPECT_EQ(asked, QStringList({"start", "status", "start", "status"})) << "the new NAS's two folders only";
    }
}

// The cached sizes belong to the NAS that was measured: another address or account starts
// from nothing, even when its shares have the same names; a new password keeps them.
TEST(NasLateRefresh, ASaveNamingAnotherNasForgetsTheSizesMeasured)
{
    struct Case {
        const char *name;
        QString scheme; // put before the address: another address text
        QString user;
        QString password;
        bool measures;
    };
    const Case cases[] = {
        {"new password", {}, QStringLiteral("admin"), QStringLiteral("pw"), false},
        {"another address", QStringLiteral("http://"), QStringLiteral("admin"), {}, true},
        {"another account", {}, QStringLiteral("other"), QStringLiteral("pw"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NasRig rig;
        ASSERT_TRUE(rig.dsm.running());
        rig.configure();
        const QVariantMap fresh{{"docs", qint64(5)}, {"media", qint64(7)}};
        rig.preferences->setValue(QString::fromLatin1(prefkey::nasShareSizes), fresh);
        rig.preferences->setValue(QString::fromLatin1(prefkey::nasShareSizesAt), rig.now);
        const QJsonObject nasScenario{{"shares", sharesNamed({"docs", "media"})}};
        rig.dsm.setScenario(nasScenario);
        NASSource &nas = rig.make();
        ASSERT_TRUE(rig.refreshed());
        ASSERT_EQ(rig.dsm.count(QStringLiteral("method=start")), 0) << "fresh sizes for the same names";

        QJsonObject saved = nasScenario;
        saved.insert(QStringLiteral("account"), c.user);
        rig.dsm.setScenario(saved);
        ASSERT_TRUE(rig.refreshAfter([&] { nas.save(c.scheme + rig.dsm.address(), c.user, c.password); }));
        ASSERT_TRUE(waitUntil([&] { return !nas.measuringShares(); })) << "waited for the measurement to end";
        EXPECT_EQ(rig.dsm.count(QStringLiteral("method=start")), c.measures ? 2 : 0);
        EXPECT_EQ(rig.preferences->value(QString::fromLatin1(prefkey::nasShareSizes)).toMap(),
                  c.measures ? QVariantMap({{"docs", qint64(0)}, {"media", qint64(0)}}) : fresh);
    }
}

} // namespace late_work
