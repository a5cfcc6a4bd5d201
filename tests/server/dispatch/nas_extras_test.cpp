#include "dispatch_rig.h"

#include "nas/fake_dsm.h"
#include "nas/nas_source.h"
#include "platform/preference_keys.h"
#include "sources/extras/extras_source.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

// A tablet that wants "nas" gets the NAS's figures inside the extras: the server starts the
// monitor, the extras carry its record with their next build (here the resend a new link
// gets), and the load figures follow with the next 5 s poll.
TEST(NasExtras, ATabletWantingTheNasReceivesItsFiguresInsideTheExtras)
{
    FakeDsm dsm;
    ASSERT_TRUE(dsm.running());
    dsm.setScenario({{"system", QJsonObject{{"model", "DS224+"}, {"sys_temp", 44}}},
                     {"utilization", QJsonObject{{"cpu", QJsonObject{{"user_load", 30}}}}}});
    DispatchRig rig([&](FakeServerPlatform &fakes) {
        fakes.preferences->setValue(QString::fromLatin1(prefkey::nasHost), dsm.address());
        fakes.preferences->setValue(QString::fromLatin1(prefkey::nasUser), QStringLiteral("admin"));
        fakes.secrets->put(QStringLiteral("nas-password"), QStringLiteral("admin"), "pw");
    });
    rig.server->installSourceCallbacks();
    rig.server->setClients(1);
    QSignalSpy refreshes(&rig.server->nas(), &NASSource::refreshFinished);
    ASSERT_TRUE(waitUntil([&] { return refreshes.count() == 1; })) << "the monitor's own first refresh";

    rig.serve(msg::Want{{QStringLiteral("nas")}});
    ASSERT_TRUE(waitUntil([&] { return refreshes.count() == 2; }));
    rig.server->extrasSource().resendAll();
    const QList<msg::Extras> first = rig.repliesOf<msg::Extras>();
    // The want itself may already have sent a changed record; the resend is the last one.
    ASSERT_GE(first.size(), 1);
    ASSERT_TRUE(first.last().value.nas.has_value());
    EXPECT_EQ(first.last().value.nas->name, QStringLiteral("DS224+"));
    EXPECT_EQ(first.last().value.nas->temp, 44);
    EXPECT_EQ(first.last().value.nas->volumes.size(), 1);

    // The load poll runs when monitoring begins and after each good refresh, then every 5 s.
    ASSERT_TRUE(waitUntil([&] { return dsm.count(QStringLiteral("SYNO.Core.System.Utilization")) >= 2; },
                          std::chrono::seconds(15)));
    rig.server->extrasSource().resendAll();
    const QList<msg::Extras> second = rig.repliesOf<msg::Extras>();
    ASSERT_EQ(second.size(), first.size() + 1);
    EXPECT_EQ(second.last().value.nas->cpu, 0.3);
}

// The load figures are for a tablet only: the server tells the monitor whether one is
// linked, and the poll runs at once when one links while "nas" is wanted.
TEST(NasExtras, TheLoadPollRunsOnlyWhileATabletIsLinked)
{
    FakeDsm dsm;
    ASSERT_TRUE(dsm.running());
    DispatchRig rig([&](FakeServerPlatform &fakes) {
        fakes.preferences->setValue(QString::fromLatin1(prefkey::nasHost), dsm.address());
        fakes.preferences->setValue(QString::fromLatin1(prefkey::nasUser), QStringLiteral("admin"));
        fakes.secrets->put(QStringLiteral("nas-password"), QStringLiteral("admin"), "pw");
    });
    NASSource &nas = rig.server->nas();
    QSignalSpy refreshes(&nas, &NASSource::refreshFinished);
    rig.serve(msg::Want{{QStringLiteral("nas")}});
    ASSERT_TRUE(waitUntil([&] { return refreshes.count() >= 1 && nas.sid(); })) << "waited for a session";
    const auto polls = [&] { return dsm.count(QStringLiteral("SYNO.Core.System.Utilization")); };
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(polls(), 0) << "no tablet is linked";
    EXPECT_FALSE(nas.utilTimer()->isActive());

    rig.server->setClients(1);
    EXPECT_TRUE(waitUntil([&] { return polls() == 1; })) << "waited for the poll of a linking tablet";
    EXPECT_TRUE(nas.utilTimer()->isActive());
    rig.server->setClients(2);
    EXPECT_TRUE(nas.utilTimer()->isActive());
    rig.server->setClients(0);
    EXPECT_FALSE(nas.utilTimer()->isActive());
}

} // namespace
