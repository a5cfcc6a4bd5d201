/*
 * Checks how readControlState turns the backends' readings into one ControlState. The tests fill
 * the fakes, or the focus files in a temporary place, take a snapshot and compare its fields. A
 * recurring point is the difference between a reading that is absent and one that is present but
 * false or empty. The ordering of Bluetooth devices is tested both through the snapshot and
 * directly with orderBluetoothDevices.
 */
#include "fakes/fake_control_backends.h"
#include "sources/controls/bluetooth_devices.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kest {
namespace {

// With nothing arranged, most fields are absent. Dark mode is still present with the value false,
// and the outputs are a present but empty list, unlike the Wi-Fi and Bluetooth lists, which are
// missing altogether.
TEST(ControlSnapshot, FixedFieldsAndAbsentFacilities)
{
    FakeControlBackends f; // no default device, no Wi-Fi, no Bluetooth list, no focus files
    const ControlState s = readControlState(f.backends);
    EXPECT_FALSE(s.volume);
    EXPECT_FALSE(s.muted);
    EXPECT_FALSE(s.brightness);
    EXPECT_FALSE(s.wifi);
    EXPECT_FALSE(s.bluetooth);
    ASSERT_TRUE(s.darkMode);
    EXPECT_FALSE(*s.darkMode);
    EXPECT_FALSE(s.nightShift);
    EXPECT_FALSE(s.canLock);
    EXPECT_TRUE(s.canSleepDisplay);
    EXPECT_TRUE(s.canFocus);
    EXPECT_TRUE(s.canOpenApps);
    EXPECT_FALSE(s.focusModes);
    EXPECT_FALSE(s.focusActive);
    EXPECT_FALSE(s.wifiNetworks);
    EXPECT_FALSE(s.airDropMode);
    EXPECT_FALSE(s.btDevices);
    ASSERT_TRUE(s.outputs);
    EXPECT_TRUE(s.outputs->isEmpty());
}

TEST(ControlSnapshot, ReadsEveryService)
{
    FakeControlBackends f;
    f.audio->add(3, QStringLiteral("Null"), AudioTransport::Virtual);
    // The reference is used only before the next add, so nothing relies on it staying valid once
    // another device is added.
    auto &speakers = f.audio->add(5, QStringLiteral("Speakers"));
    speakers.volume = 0.3f;
    speakers.muted = true;
    f.audio->add(9, QStringLiteral("Headphones")).info.transport.reset(); // transport unreadable: kept
    f.audio->defaultDevice = 5;
    f.wifi->state = WifiInterfaceState{false, {}, {}, {}};
    f.appearance->dark = true;
    f.airDrop->mode = QStringLiteral("Contacts Only");
    // A list with no devices in it, as opposed to no list: the snapshot must keep that difference.
    f.bluetooth->devices = QList<PairedDevice>{};
    const ControlState s = readControlState(f.backends);
    // 0.3f widened to double is about 0.3000000119, so a comparison with the double 0.3 would
    // fail.
    EXPECT_EQ(s.volume, double(0.3f)) << "the 32-bit value widened, not 0.3";
    EXPECT_EQ(s.muted, true);
    ASSERT_TRUE(s.outputs);
    // The virtual device 3 is left out, the others keep the order in which they were added, and
    // only the default device 5 is marked as current.
    EXPECT_TRUE(*s.outputs == (QList<AudioOutput>{{5, QStringLiteral("Speakers"), true},
                                                   {9, QStringLiteral("Headphones"), false}}));
    // An absent reading would not equal false, so this also demands that the power state was read.
    EXPECT_EQ(s.wifi, false);
    EXPECT_FALSE(s.wifiNetworks) << "power off: no list, not an empty one";
    EXPECT_EQ(s.darkMode, true);
    EXPECT_EQ(s.airDropMode, QStringLiteral("Contacts Only"));
    ASSERT_TRUE(s.btDevices);
    EXPECT_TRUE(s.btDevices->isEmpty());
}

// A lone output is not taken for the current one; without a default device none is marked.
TEST(ControlSnapshot, CurrentNeedsADefaultDeviceRead)
{
    FakeControlBackends f;
    f.audio->add(5, QStringLiteral("Speakers"));
    f.audio->defaultDevice.reset();
    const ControlState s = readControlState(f.backends);
    ASSERT_EQ(s.outputs->size(), 1);
    EXPECT_FALSE(s.outputs->first().current);
}

// Connected devices come first, and within each group capitals sort before small letters: Z is
// U+005A and b is U+0062, so Zeta precedes beta. The entry without a name and the one without an
// address are dropped, although both are connected.
TEST(ControlSnapshot, BluetoothConnectedFirstThenCodePointOrder)
{
    FakeControlBackends f;
    // The devices made here share one address, and all four are still expected in the list, so
    // entries are not merged by address.
    auto device = [](const char *name, bool connected) {
        return PairedDevice{QString::fromUtf8(name), QStringLiteral("00:11:22:33:44:55"), connected};
    };
    f.bluetooth->devices = QList<PairedDevice>{device("Alpha", false), device("beta", true), device("Zeta", true),
                                               device("Beta", false), PairedDevice{{}, QStringLiteral("X"), true},
                                               PairedDevice{QStringLiteral("NoAddress"), {}, true}};
    const ControlState s = readControlState(f.backends);
    QStringList names;
    for (const BTDevice &d : *s.btDevices)
        names.append(d.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zeta"), QStringLiteral("beta"), QStringLiteral("Alpha"),
                                  QStringLiteral("Beta")}));
}

// U+1F600 is stored as the units D83D DE00. Compared by unit, D83D is below FFFD and "a" would
// come first; compared by code point, U+FFFD is the smaller and "b" comes first. Both devices are
// disconnected, so only the names decide.
TEST(ControlSnapshot, NamesCompareByCodePointNotUtf16Unit)
{
    // U+1F600 is one code point above U+FFFD but two UTF-16 units starting below it.
    QList<BTDevice> devices{{QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("a"), false},
                            {QString(QChar(0xFFFD)), QStringLiteral("b"), false}};
    orderBluetoothDevices(devices);
    EXPECT_EQ(devices.first().address, QStringLiteral("b"));
}

// The active mode is withheld while the list of modes cannot be read, even though the assertions
// file already names it. Once the second file exists, the same assertion is reported.
TEST(ControlSnapshot, FocusActiveOnlyWithTheModeList)
{
    FakeControlBackends f;
    QFile assertions(f.dnd.filePath(QStringLiteral("Assertions.json")));
    ASSERT_TRUE(assertions.open(QIODevice::WriteOnly));
    assertions.write(R"({"data":[{"storeAssertionRecords":[{"assertionDetails":{"assertionDetailsModeIdentifier":"work"}}]}]})");
    // Closing flushes the text to disk; the snapshot reads the file through its path and needs it
    // complete.
    assertions.close();
    ControlState s = readControlState(f.backends);
    EXPECT_FALSE(s.focusModes);
    EXPECT_FALSE(s.focusActive);

    QFile modes(f.dnd.filePath(QStringLiteral("ModeConfigurations.json")));
    ASSERT_TRUE(modes.open(QIODevice::WriteOnly));
    modes.write(R"({"data":[{"modeConfigurations":{}}]})");
    modes.close();
    s = readControlState(f.backends);
    ASSERT_TRUE(s.focusModes);
    // The file configures no modes, yet the list holds one entry. The active mode "work" is
    // reported although that file does not mention it.
    EXPECT_EQ(s.focusModes->size(), 1);
    EXPECT_EQ(s.focusActive, QStringLiteral("work"));
}

} // namespace
} // namespace kest
