#include "dispatch_rig.h"

#include "sources/extras/extras_source.h"
#include "nas/nas_source.h"
#include "platform/preference_keys.h"
#include "support/wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

// Each `want` replaces the one set; the NAS monitor starts when "nas" is newly wanted and
// follows the set with its utilisation poll on every `want`. The monitor is set to an
// address where nothing listens, so each start is one quick failed refresh.
TEST(Wanted, NasStartsOnlyWhenNewlyWantedAndMonitoringFollowsEveryWant)
{
    DispatchRig rig([](FakeServerPlatform &fakes) {
        fakes.preferences->setValue(QString::fromLatin1(prefkey::nasHost), QStringLiteral("127.0.0.1:1"));
        fakes.preferences->setValue(QString::fromLatin1(prefkey::nasUser), QStringLiteral("admin"));
    });
    QSignalSpy refreshes(&rig.server->nas(), &NASSource::refreshFinished);
    ASSERT_TRUE(waitUntil([&] { return refreshes.count() == 1; })) << "the monitor's own first refresh";
    QSignalSpy changes(rig.server.get(), &Server::wantedChanged);
    struct Step {
        QList<QString> keys;
        bool starts;
        bool monitoring;
    };
    const Step steps[] = {
        {{"net"}, false, false},
        {{"nas", "net", "nas"}, true, true},
        {{"net", "nas"}, false, true},
        {{}, false, false},
        {{"nas"}, true, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << QStringList(step.keys).join(',').toStdString());
        rig.server->nas().setMonitoring(!step.monitoring);
        const QSet<QString> keys(step.keys.cbegin(), step.keys.cend());
        const int before = refreshes.count();
        rig.serve(msg::Want{step.keys});
        EXPECT_EQ(rig.server->wanted(), keys);
        EXPECT_EQ(rig.server->extrasSource().wanted, keys);
        if (step.starts)
            EXPECT_TRUE(waitUntil([&] { return refreshes.count() == before + 1; }));
        else
            spin(std::chrono::milliseconds(200));
        EXPECT_EQ(refreshes.count() - before, step.starts ? 1 : 0);
        EXPECT_EQ(rig.server->nas().monitoring(), step.monitoring);
    }
    EXPECT_EQ(changes.size(), 4) << "the repeated set is stored silently";
    EXPECT_TRUE(rig.replies().isEmpty());
}

// The tablet's clipboard and quit commands go to the extras source, which answers nothing.
TEST(Wanted, ClipboardAndQuitReachTheExtrasSourceWithoutAReply)
{
    DispatchRig rig;
    rig.serve(msg::SetClipboard{Clip{QStringLiteral("yo"), std::nullopt, {}}});
    EXPECT_EQ(rig.fakes.extras.clipboard->textValue, QStringLiteral("yo"));

    ListedProcess listed;
    listed.info.pid = 4242;
    listed.startTicks = 77;
    rig.server->extrasSource().applyProcesses({listed});
    rig.fakes.extras.processes->running = {{4242, 77}, {4243, 1}, {1, 0}};
    rig.serve(msg::Quit{4243});
    rig.serve(msg::Quit{1});
    rig.serve(msg::Quit{4242});
    EXPECT_EQ(rig.fakes.extras.processes->terminated, QList<qint32>{4242});
    EXPECT_TRUE(rig.replies().isEmpty());
}

} // namespace
