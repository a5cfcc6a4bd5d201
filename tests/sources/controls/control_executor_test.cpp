/*
 * Sends control commands through performControl to a set of fake backends and checks what each
 * command changes, and what it must leave alone. A test first arranges the fakes' public state,
 * then performs commands, then reads the same fakes back. Besides their current state the fakes
 * keep counters and logs such as writes, restarts and actions, so a needless write shows up even
 * when it leaves the value as it was. No state passes from one test to the next, because each
 * builds its own FakeControlBackends.
 */
#include "fakes/fake_control_backends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kest {
namespace {

// One row of the volume table: the value sent and the mute state before it, then the volume and
// mute expected after it. The value sent is a double so that a row can hold numbers outside 0 to
// 1, infinity and NaN.
struct VolumeCase {
    double sent;
    bool mutedBefore;
    float volumeAfter;
    bool mutedAfter;
};

// The volume is clamped to 0..1, but the unmute depends on the number as sent. For 1.7 while muted
// the volume becomes 1.0 and the mute is lifted; for -0.2 the volume becomes 0.0 and the mute
// stays. NaN is handled like a value that is not above 0.
TEST(ControlExecutor, VolumeClampsAndUnmutesOnlyForAPositiveValue)
{
    const VolumeCase cases[] = {
        {0.5, true, 0.5f, false},   // above 0 while muted: unmuted
        {0.0, true, 0.0f, true},    // 0 never touches the mute
        {1.7, false, 1.0f, false},  // clamped to full
        {1.7, true, 1.0f, false},   // the unclamped value decides the unmute
        {-0.2, true, 0.0f, true},   // below 0: silent, mute unchanged
        {-0.2, false, 0.0f, false},
        {std::numeric_limits<double>::quiet_NaN(), true, 0.0f, true},
        {std::numeric_limits<double>::infinity(), false, 1.0f, false},
    };
    for (const VolumeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "sent " << c.sent << " muted " << c.mutedBefore);
        FakeControlBackends f;
        f.audio->add(7, QStringLiteral("Speakers")).muted = c.mutedBefore;
        f.audio->defaultDevice = 7;
        performControl(f.backends, control::Volume{c.sent});
        // Exact comparison is fine here: 0, 0.5 and 1 have exact float representations, so no
        // rounding is involved.
        EXPECT_EQ(f.audio->find(7)->volume, c.volumeAfter);
        EXPECT_EQ(f.audio->find(7)->muted, c.mutedAfter);
    }
}

TEST(ControlExecutor, VolumeAndMuteDoNothingWithoutADefaultDevice)
{
    FakeControlBackends f;
    f.audio->add(7, QStringLiteral("Speakers")).muted = true;
    // Cleared explicitly, so the test does not depend on what add leaves as the default.
    f.audio->defaultDevice.reset();
    performControl(f.backends, control::Volume{0.5});
    performControl(f.backends, control::Mute{false});
    // Counting writes is stricter than reading the mute back: a write that stored the old value
    // again would also fail.
    EXPECT_EQ(f.audio->writes, 0);
}

// Two devices are present so that a write to the first or to every device is told apart from a
// write to the default one.
TEST(ControlExecutor, MuteWritesTheDefaultDevice)
{
    FakeControlBackends f;
    f.audio->add(3, QStringLiteral("A"));
    f.audio->add(7, QStringLiteral("B"));
    f.audio->defaultDevice = 7;
    performControl(f.backends, control::Mute{true});
    EXPECT_TRUE(f.audio->find(7)->muted);
    EXPECT_FALSE(f.audio->find(3)->muted);
}

// Only an id that the output list would offer may become the default. The refused ones are an
// aggregate device, a virtual one, a microphone, a device without a name, and 99, which was never
// added.
TEST(ControlExecutor, OutputIsAcceptedOnlyFromTheOutputList)
{
    FakeControlBackends f;
    f.audio->add(1, QStringLiteral("Speakers"));
    f.audio->add(2, QStringLiteral("Combined"), AudioTransport::Aggregate);
    f.audio->add(3, QStringLiteral("Null"), AudioTransport::Virtual);
    f.audio->add(4, QStringLiteral("Microphone"), AudioTransport::Hardware, 0);
    f.audio->add(5, QString());
    f.audio->add(6, QStringLiteral("Headphones"));
    f.audio->defaultDevice = 1;
    // The default is checked after each refusal, so a failure names the id that got through.
    // Device 6 is tried last to show that a valid id does switch the default away from 1.
    for (quint32 refused : {2u, 3u, 4u, 5u, 99u}) {
        performControl(f.backends, control::Output{refused});
        EXPECT_EQ(f.audio->defaultDevice, 1u) << refused;
    }
    performControl(f.backends, control::Output{6});
    EXPECT_EQ(f.audio->defaultDevice, 6u);
}

// The match is on the whole string, case included: "Contacts only" fails on one letter and
// "Everyone " on its trailing space. A refused value must neither be written nor cause a restart,
// while an accepted one is written once, unchanged, and followed by one restart.
TEST(ControlExecutor, AirDropTakesOnlyTheThreeExactValues)
{
    for (const char *refused : {"everyone", "EVERYONE", "Contacts only", "off", "", "Everyone "}) {
        FakeControlBackends f;
        performControl(f.backends, control::AirDropMode{QString::fromUtf8(refused)});
        EXPECT_TRUE(f.airDrop->writes.isEmpty()) << refused;
        EXPECT_EQ(f.airDrop->restarts, 0) << refused;
    }
    for (const char *accepted : {"Off", "Contacts Only", "Everyone"}) {
        FakeControlBackends f;
        performControl(f.backends, control::AirDropMode{QString::fromUtf8(accepted)});
        EXPECT_EQ(f.airDrop->writes, QStringList{QString::fromUtf8(accepted)});
        EXPECT_EQ(f.airDrop->restarts, 1);
    }
}

// These commands exist and can be performed, but have no effect on any backend. The snapshots
// compare the visible state, and the counters catch writes that the snapshots would not show.
TEST(ControlExecutor, AcceptedNoOpsChangeNothing)
{
    FakeControlBackends f;
    f.audio->add(7, QStringLiteral("Speakers"));
    f.audio->defaultDevice = 7;
    f.wifi->state = WifiInterfaceState{true, {}, {}, {}};
    f.airDrop->mode = QStringLiteral("Off");
    // Taken after the fakes are arranged and before the first command, so that any difference from
    // the later snapshot comes from the commands.
    const ControlState before = readControlState(f.backends);
    const ControlCommand noOps[] = {control::Brightness{0.3}, control::Bluetooth{true}, control::NightShift{true},
                                    control::LockScreen{}};
    for (const ControlCommand &command : noOps)
        performControl(f.backends, command);
    EXPECT_EQ(f.audio->writes, 0);
    EXPECT_EQ(f.wifi->powerWrites, 0);
    EXPECT_TRUE(f.bluetooth->requests.isEmpty());
    EXPECT_EQ(f.appearance->writes, 0);
    EXPECT_TRUE(f.airDrop->writes.isEmpty());
    EXPECT_TRUE(f.desktop->actions.isEmpty());
    EXPECT_TRUE(f.shortcuts->calls.isEmpty());
    const ControlState after = readControlState(f.backends);
    EXPECT_TRUE(after == before);
    EXPECT_FALSE(after.brightness || after.bluetooth || after.nightShift);
    EXPECT_FALSE(after.canLock);
}

// Commands that need little decision of their own are followed to the backend that carries them
// out.
TEST(ControlExecutor, PassesTheRestToTheirServices)
{
    FakeControlBackends f;
    f.wifi->state = WifiInterfaceState{true, {}, {}, {{QStringLiteral("Home"), -60, true, QStringLiteral("/ap/1")}}};
    performControl(f.backends, control::Wifi{false});
    EXPECT_FALSE(f.wifi->state->powerOn);
    performControl(f.backends, control::DarkMode{true});
    EXPECT_TRUE(f.appearance->dark);
    performControl(f.backends, control::JoinWifi{QStringLiteral("Home")});
    // Differs from the scanned "Home" only in case, so it must not join anything. The single join
    // counted below belongs to the exact name, and its handle is the one from the scan result.
    performControl(f.backends, control::JoinWifi{QStringLiteral("home")});
    ASSERT_EQ(f.wifi->joined.size(), 1);
    EXPECT_EQ(f.wifi->joined.first().handle, QStringLiteral("/ap/1"));
    performControl(f.backends, control::BluetoothDevice{QStringLiteral("AA:BB:CC:DD:EE:FF"), true});
    ASSERT_EQ(f.bluetooth->requests.size(), 1);
    EXPECT_EQ(f.bluetooth->requests.first(), std::make_pair(QStringLiteral("AA:BB:CC:DD:EE:FF"), true));
    performControl(f.backends, control::SleepDisplay{});
    performControl(f.backends, control::MissionControl{});
    performControl(f.backends, control::Screenshot{});
    EXPECT_EQ(f.desktop->actions,
              (QStringList{QStringLiteral("sleepDisplay"), QStringLiteral("missionControl"), QStringLiteral("screenshot")}));
}

// The fake starts with no Wi-Fi interface. The command must not bring one into being, hence the
// check on the state as well as on the write count.
TEST(ControlExecutor, WifiPowerDoesNothingWithoutAnInterface)
{
    FakeControlBackends f;
    performControl(f.backends, control::Wifi{true});
    EXPECT_FALSE(f.wifi->state);
    EXPECT_EQ(f.wifi->powerWrites, 0);
}

} // namespace
} // namespace kest
