#include "server/recording_link.h"
#include "server/server_fixture.h"

#include "support/wait.h"

#include <gtest/gtest.h>

// The bodies of the minute, status, storage and battery timers, and what gates them.

namespace kest {
namespace {

using namespace test;

// Counts the control snapshot's reads of the Wi-Fi interface and the rescans asked for.
class CountingWifi final : public WifiSystem {
public:
    explicit CountingWifi(std::shared_ptr<WifiSystem> inner) : inner_(std::move(inner)) {}
    std::optional<WifiInterfaceState> readInterface() override
    {
        ++reads;
        return inner_->readInterface();
    }
    void setPower(bool on) override { inner_->setPower(on); }
    void join(const WifiScanResult &network) override { inner_->join(network); }
    void requestScan() override { ++rescans; }

    int reads = 0;
    int rescans = 0;

private:
    std::shared_ptr<WifiSystem> inner_;
};

// A server over fakes, its volumes read from the fixture system, with one ready link that
// the server counts as a client only when a test says so: a missing gate shows on it.
struct TickServer {
    TickServer()
    {
        fakes.controls->wifi->state = WifiInterfaceState{};
        fakes.bookmarks->setBookmarkBrowser(Browser::chrome);
        ServerPlatform platform = fakes.platform();
        platform.controls.wifi = wifi;
        const QString disks = QStringLiteral(KEST_TEST_DATA "/../../sources/data/disks");
        platform.sampler.roots.proc = disks + QStringLiteral("/proc");
        platform.sampler.roots.sys = disks + QStringLiteral("/sys");
        platform.sampler.roots.dev = disks + QStringLiteral("/dev");
        platform.sampler.roots.run = disks + QStringLiteral("/run");
        platform.sampler.capacity = [probes = volumeProbes](const QString &) {
            ++*probes;
            return std::optional<VolumeCapacity>(VolumeCapacity{1 << 30, 1 << 29, std::nullopt});
        };
        server = std::make_unique<Server>(platform);
        link = std::make_unique<RecordingLink>(*server);
    }

    // Sets the bookmark file's date, so that the next refresh reads it.
    void touchBookmarks(double seconds) { fakes.bookmarks->setFiles({Date{seconds}, {}, true}); }

    FakeServerPlatform fakes;
    std::shared_ptr<CountingWifi> wifi = std::make_shared<CountingWifi>(fakes.controls->wifi);
    std::shared_ptr<int> volumeProbes = std::make_shared<int>(0);
    std::unique_ptr<Server> server;
    std::unique_ptr<RecordingLink> link;
};

TEST(Ticks, WithNoTabletConnectedOnlyTheVolumesAndBookmarksAreRead)
{
    TickServer t;
    t.touchBookmarks(1);
    t.server->statusTick();
    t.server->batteryTick();
    t.server->minuteTick();
    ASSERT_TRUE(waitUntil([&] { return t.fakes.bookmarks->reads() == 1; }));
    t.touchBookmarks(2);
    t.server->minuteTick();
    ASSERT_TRUE(waitUntil([&] { return t.fakes.bookmarks->reads() == 2; })) << "every minute tick refreshes";
    t.server->storageTick();

    EXPECT_TRUE(t.link->sent("status").isEmpty());
    EXPECT_TRUE(t.link->sent("batteries").isEmpty());
    EXPECT_TRUE(t.link->sent("controls").isEmpty());
    EXPECT_EQ(t.wifi->reads, 0) << "the control snapshot is not read";
    EXPECT_EQ(t.wifi->rescans, 0);
    EXPECT_GT(*t.volumeProbes, 0);
    EXPECT_EQ(t.link->sent("storage").size(), 1);
}

TEST(Ticks, WithATabletStatusGoesOutEveryTickAndControlsOnlyWhenChanged)
{
    TickServer t;
    t.server->setClients(1);

    t.server->statusTick(); // the first real snapshot differs from the initial one
    t.server->statusTick(); // an equal snapshot: status alone
    EXPECT_EQ(t.link->sent("status").size(), 2);
    EXPECT_EQ(t.link->sent("controls").size(), 1);
    EXPECT_EQ(t.wifi->reads, 2);

    t.fakes.controls->appearance->dark = !t.fakes.controls->appearance->dark;
    t.server->statusTick();
    EXPECT_EQ(t.link->sent("status").size(), 3);
    ASSERT_EQ(t.link->sent("controls").size(), 2);
    EXPECT_EQ(t.server->controls().darkMode, t.fakes.controls->appearance->dark) << "stored as well";

    t.server->batteryTick();
    t.server->minuteTick();
    EXPECT_EQ(t.link->sent("batteries").size(), 1);
    EXPECT_EQ(t.wifi->rescans, 1);
}

} // namespace
} // namespace kest
