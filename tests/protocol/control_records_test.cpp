/*
 * Checks the wire form of the control state and control commands by comparing encoded bytes with
 * literal JSON, then decoding the same bytes and comparing values. The state tests start from one
 * filled snapshot, or from a sparse one, and cover field order, absent against empty values,
 * refused input, equality and hashing. The command tests run tables in which a command is an
 * object keyed by its case name, with its arguments in an inner object. Both encode and decode
 * return something that may be empty, so tests assert a result before using it where a failure is
 * possible.
 */
#include "protocol/model/control_command.h"
#include "protocol/model/control_records.h"

#include <gtest/gtest.h>

#include <QSet>

#include <limits>
#include <set>

using namespace kest;
using namespace kest::json;

namespace {

// A snapshot as the helper takes it on a Mac with Wi-Fi on.
ControlState fullSnapshot()
{
    ControlState s;
    // A float literal widened to double keeps the float's rounding: 0.3f becomes
    // 0.30000001192092896, not 0.3. The expected JSON depends on that exact value.
    s.volume = double(0.3f);
    s.muted = false;
    s.wifi = true;
    s.darkMode = true;
    s.canSleepDisplay = true;
    s.canFocus = true;
    // The first mode is built from the record's own default constants, so the literal JSON in the
    // write test also pins their text.
    s.focusModes = QList<FocusMode>{{FocusMode::defaultModeId.toString(), FocusMode::defaultModeName.toString(),
                                     FocusMode::fallbackSymbol.toString()},
                                    {QStringLiteral("com.apple.focus.work"), QStringLiteral("업무"),
                                     QStringLiteral("briefcase.fill")}};
    s.focusActive = QStringLiteral("com.apple.focus.work");
    s.canOpenApps = true;
    // The second name contains quotation marks, so writing it exercises string escaping: they must
    // come out as \" in the JSON.
    s.wifiNetworks = QList<WifiNetwork>{{QStringLiteral("home"), -48, true, true, true},
                                        {QStringLiteral("cafe \"free\""), -71, false, false, false}};
    s.airDropMode = QStringLiteral("Contacts Only");
    s.btDevices = QList<BTDevice>{{QStringLiteral("Keyboard"), QStringLiteral("a4-83-e7-11-22-33"), true}};
    // 4294967295 is the largest value an unsigned 32-bit id can hold; reading it back through a
    // signed 32-bit type would fail.
    s.outputs = QList<AudioOutput>{{4294967295u, QStringLiteral("Speakers"), true}};
    return s;
}

} // namespace

// Pins the exact bytes, so reordering the written fields or renaming a key breaks this test even
// if reading still works. The snapshot leaves canLock at its default, which is written as false
// rather than left out.
TEST(ControlRecords, SnapshotWrittenInFieldOrderAndReadBack)
{
    const ControlState s = fullSnapshot();
    const auto out = encode(s);
    ASSERT_TRUE(out);
    // The volume is a device float widened to double and must come back bit for bit.
    EXPECT_EQ(*out, QByteArray(R"({"volume":0.30000001192092896,"muted":false,"wifi":true,"darkMode":true,)"
                               R"("canLock":false,"canSleepDisplay":true,"canFocus":true,"focusModes":[)"
                               R"({"id":"com.apple.donotdisturb.mode.default","name":"방해금지 모드","symbol":"moon.fill"},)"
                               R"({"id":"com.apple.focus.work","name":"업무","symbol":"briefcase.fill"}],)"
                               R"("focusActive":"com.apple.focus.work","canOpenApps":true,"wifiNetworks":[)"
                               R"({"ssid":"home","rssi":-48,"secure":true,"known":true,"current":true},)"
                               R"({"ssid":"cafe \"free\"","rssi":-71,"secure":false,"known":false,"current":false}],)"
                               R"("airDropMode":"Contacts Only","btDevices":[{"name":"Keyboard",)"
                               R"("address":"a4-83-e7-11-22-33","connected":true}],)"
                               R"("outputs":[{"id":4294967295,"name":"Speakers","current":true}]})"));
    // Decoding starts from the written bytes, so the comparison covers writer and reader together.
    // The separate volume check uses a literal and would catch a loss of digits that changed both
    // sides alike.
    const auto back = decode<ControlState>(*out);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    EXPECT_EQ(back->volume, 0.30000001192092896);
}

// An absent optional loses its key, while an optional holding an empty list is written as []. The
// two states must stay distinct through writing, reading and comparing.
TEST(ControlRecords, SparseSnapshotKeepsEmptyOutputs)
{
    // No Wi-Fi interface, no readable focus configuration, no audio device.
    ControlState s;
    s.darkMode = false;
    s.canSleepDisplay = s.canFocus = s.canOpenApps = true;
    // Assigning an empty list engages the optional; leaving it untouched would drop the outputs
    // key altogether.
    s.outputs = QList<AudioOutput>{};
    EXPECT_EQ(*encode(s), QByteArray(R"({"darkMode":false,"canLock":false,"canSleepDisplay":true,"canFocus":true,)"
                                     R"("canOpenApps":true,"outputs":[]})"));
    // Same snapshot with the list itself removed. If absent and empty compared equal, a change
    // from one to the other would go unnoticed.
    ControlState absent = s;
    absent.outputs.reset();
    EXPECT_NE(s, absent);
    EXPECT_EQ(*decode<ControlState>(*encode(s)), s);
}

// Required keys must be present and not null, optional ones may be missing or null, and a value of
// the wrong type fails the whole record, even deep inside a list. Unknown keys, such as rssi in a
// Bluetooth device, are ignored.
TEST(ControlRecords, SnapshotReadRules)
{
    // Three of the four required flags, without braces. Each case appends its own text, which
    // begins with a comma when it adds keys, and the loop closes the object.
    const char *required = R"("canLock":false,"canSleepDisplay":true,"canFocus":true)";
    struct Case {
        const char *extra;
        bool ok;
    };
    // The id rows step just outside the unsigned 32-bit range on both sides: -1 and 4294967296.
    // The number 1 is readable as a volume but not as the boolean wifi, and an rssi of -50.5 is
    // refused because it is not whole.
    const Case cases[] = {
        {R"(,"canOpenApps":true)", true}, // every optional left out, the volume too
        {R"()", false},                   // canOpenApps missing
        {R"(,"canOpenApps":null)", false},
        {R"(,"canOpenApps":true,"volume":null,"wifiNetworks":null)", true},
        {R"(,"canOpenApps":true,"volume":1)", true},
        {R"(,"canOpenApps":true,"volume":"0.5")", false},
        {R"(,"canOpenApps":true,"wifi":1)", false},
        {R"(,"canOpenApps":true,"outputs":{})", false},
        {R"(,"canOpenApps":true,"outputs":[{"id":-1,"name":"x","current":true}])", false},
        {R"(,"canOpenApps":true,"outputs":[{"id":4294967296,"name":"x","current":true}])", false},
        {R"(,"canOpenApps":true,"wifiNetworks":[{"ssid":"a","rssi":-50.5,"secure":true,"known":false,"current":false}])",
         false},
        {R"(,"canOpenApps":true,"wifiNetworks":[{"ssid":"a","rssi":-50,"secure":true,"known":false}])", false},
        {R"(,"canOpenApps":true,"focusModes":[{"id":"a","name":"b"}])", false},
        {R"(,"canOpenApps":true,"btDevices":[{"name":"a","address":"b","connected":true,"rssi":3}])", true},
    };
    for (const auto &c : cases) {
        const QByteArray json = "{" + QByteArray(required) + c.extra + "}";
        EXPECT_EQ(decode<ControlState>(json).has_value(), c.ok) << json.constData();
    }
    // A missing volume must read as no value, not as 0, which would mean a real, silent level.
    const auto noVolume = decode<ControlState>("{" + QByteArray(required) + R"(,"canOpenApps":true})");
    ASSERT_TRUE(noVolume);
    EXPECT_FALSE(noVolume->volume);
}

// Equality decides whether two snapshots count as different, so list order matters, while the
// Unicode form of a name and the sign of zero do not.
TEST(ControlRecords, EqualityDrivesThePushes)
{
    const ControlState a = fullSnapshot();
    ControlState reordered = a;
    std::swap((*reordered.wifiNetworks)[0], (*reordered.wifiNetworks)[1]);
    EXPECT_NE(a, reordered);

    // The same visible name in two encodings: e followed by the combining accent U+0301, and the
    // single code point U+00E9. They compare equal by canonical equivalence, though their code
    // units differ.
    ControlState decomposed = a;
    (*decomposed.btDevices)[0].name = QString::fromUtf8("Cafe\xcc\x81");
    ControlState precomposed = a;
    (*precomposed.btDevices)[0].name = QString::fromUtf8("Caf\xc3\xa9");
    EXPECT_EQ(decomposed, precomposed);

    ControlState silent = a, negativeZero = a;
    silent.volume = 0.0;
    negativeZero.volume = -0.0;
    EXPECT_EQ(silent, negativeZero);

    // NaN is unequal even to itself, so this snapshot never matches its own copy. JSON has no NaN
    // either, so encode returns nothing instead of writing a partial record.
    ControlState nan = a;
    nan.volume = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);
    EXPECT_FALSE(encode(nan));

    EXPECT_NE(ControlState{}, a); // the server's initial value never matches a real snapshot
}

// Values that compare equal must hash equal, or a QSet would keep both. The two spellings of the
// accented name therefore have to hash alike under the same seed and collapse to one element.
TEST(ControlRecords, ElementRecordsHashLikeTheyCompare)
{
    const WifiNetwork nfc{QString::fromUtf8("Caf\xc3\xa9"), -40, true, false, false};
    const WifiNetwork nfd{QString::fromUtf8("Cafe\xcc\x81"), -40, true, false, false};
    ASSERT_EQ(nfc, nfd);
    EXPECT_EQ(qHash(nfc, 7), qHash(nfd, 7));
    EXPECT_EQ(QSet<WifiNetwork>({nfc, nfd}).size(), 1);

    // The first two differ only in the current flag and the third in the id, so all three must
    // stay. Every field takes part in equality.
    const QSet<AudioOutput> outputs{{1, QStringLiteral("a"), true}, {1, QStringLiteral("a"), false},
                                    {2, QStringLiteral("a"), true}};
    EXPECT_EQ(outputs.size(), 3);
    EXPECT_EQ(QSet<FocusMode>({{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")},
                               {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}})
                  .size(),
              1);
    EXPECT_EQ(QSet<BTDevice>({{QStringLiteral("k"), QStringLiteral("a"), false},
                              {QStringLiteral("k"), QStringLiteral("a"), true}})
                  .size(),
              2);
}

// Unlabelled arguments sit under the key _0, labelled ones under their own names, and a command
// without arguments holds an empty object. A focus command with no mode also writes an empty
// object, not a null.
TEST(ControlCommands, EveryCaseRoundTrips)
{
    struct Case {
        ControlCommand command;
        const char *json;
    };
    const Case cases[] = {
        {control::Volume{0.5}, R"({"volume":{"_0":0.5}})"},
        {control::Mute{true}, R"({"mute":{"_0":true}})"},
        {control::Brightness{0.25}, R"({"brightness":{"_0":0.25}})"},
        {control::Wifi{false}, R"({"wifi":{"_0":false}})"},
        {control::Bluetooth{true}, R"({"bluetooth":{"_0":true}})"},
        {control::DarkMode{true}, R"({"darkMode":{"_0":true}})"},
        {control::NightShift{false}, R"({"nightShift":{"_0":false}})"},
        {control::JoinWifi{QStringLiteral("집 와이파이")}, R"({"joinWifi":{"_0":"집 와이파이"}})"},
        {control::AirDropMode{QStringLiteral("Everyone")}, R"({"airDropMode":{"_0":"Everyone"}})"},
        {control::BluetoothDevice{QStringLiteral("a4-83"), true},
         R"({"bluetoothDevice":{"address":"a4-83","connect":true}})"},
        {control::Output{4294967295u}, R"({"output":{"_0":4294967295}})"},
        {control::LockScreen{}, R"({"lockScreen":{}})"},
        {control::SleepDisplay{}, R"({"sleepDisplay":{}})"},
        {control::Focus{QStringLiteral("com.apple.focus.work")}, R"({"focus":{"_0":"com.apple.focus.work"}})"},
        {control::Focus{}, R"({"focus":{}})"},
        {control::MissionControl{}, R"({"missionControl":{}})"},
        {control::Screenshot{}, R"({"screenshot":{}})"},
    };
    // Collects variant indices so that the table proves its own completeness. The two focus rows
    // share one index, so 17 rows give 16 distinct values, and a new alternative without a row
    // makes the final count fail.
    std::set<size_t> seen;
    for (const auto &c : cases) {
        EXPECT_EQ(*encode(c.command), QByteArray(c.json));
        const auto back = decode<ControlCommand>(QByteArray(c.json));
        ASSERT_TRUE(back) << c.json;
        EXPECT_EQ(*back, c.command) << c.json;
        seen.insert(c.command.index());
    }
    EXPECT_EQ(seen.size(), std::variant_size_v<ControlCommand>);
}

// Exactly one known command key must be present. Unknown keys beside it are ignored, so mute with
// unmute still reads, but lockScreen with mute does not.
TEST(ControlCommands, ReadRules)
{
    struct Case {
        const char *json;
        std::optional<ControlCommand> expected; // nullopt: unreadable
    };
    // Reading does not clamp: volumes of 2 and -0.2 come through as they are. For the output id,
    // 7.0 is accepted as the whole number 7, while 1.5 and values outside 0 to 4294967295 are
    // refused. Key names are case-sensitive.
    const Case cases[] = {
        {R"({"focus":{"_0":null}})", control::Focus{}},
        {R"({"lockScreen":{"_0":1}})", control::LockScreen{}},
        {R"({"mute":{"_0":false},"unmute":{}})", control::Mute{false}},
        {R"({"volume":{"_0":2}})", control::Volume{2.0}},
        {R"({"volume":{"_0":-0.2}})", control::Volume{-0.2}},
        {R"({"output":{"_0":0}})", control::Output{0}},
        {R"({"output":{"_0":7.0}})", control::Output{7}},
        {R"({"lockScreen":{},"mute":{"_0":true}})", std::nullopt},
        {R"({"output":{"_0":-1}})", std::nullopt},
        {R"({"output":{"_0":4294967296}})", std::nullopt},
        {R"({"output":{"_0":1.5}})", std::nullopt},
        {R"({"volume":{"_0":"0.5"}})", std::nullopt},
        {R"({"volume":{}})", std::nullopt},
        {R"({"volume":0.5})", std::nullopt},
        {R"({"mute":{"_0":1}})", std::nullopt},
        {R"({"bluetoothDevice":{"address":"a4"}})", std::nullopt},
        {R"({"bluetoothDevice":{"_0":"a4","connect":true}})", std::nullopt},
        {R"({"focus":{"_0":5}})", std::nullopt},
        {R"({"Volume":{"_0":0.5}})", std::nullopt},
        {R"({"sleepDisplay":null})", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto got = decode<ControlCommand>(QByteArray(c.json));
        // Must be an assertion that stops the test: the comparison below dereferences the expected
        // value, which is only valid once both sides are known to be present or absent together.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.json;
        if (got)
            EXPECT_EQ(*got, *c.expected) << c.json;
    }
    // The reason is checked too, so that the refusal comes from the number of command keys and not
    // from some other read error.
    ReadError err;
    EXPECT_FALSE(decode<ControlCommand>(QByteArray(R"({"lockScreen":{},"mute":{"_0":true}})"), &err));
    EXPECT_EQ(err.description, QString::fromLatin1(invalidKeyCount));
}
